#[derive(io_forward::Read)]
enum FromStdin {
    A,
}
