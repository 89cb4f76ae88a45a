// min-rustc: 1.95
// Older compilers word their own visibility error differently.
use io_forward::Read;

#[derive(Read)]
enum Public {
    // Marked on the identifier: the visibility is not part of the variant.
    pub A,
}
