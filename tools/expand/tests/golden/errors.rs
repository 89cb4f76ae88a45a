use io_forward::Read;

#[derive(Read)]
enum One {
    A = 1,
}

// Columns count characters, and a tab shows as four spaces.
#[derive(Read)]
enum Tabbed {
	Ünïcode = 1 + 2,
}

#[derive(Read)]
enum Block {
    A = {
        7
    },
}

/// One.
/// Two.
/// Three.
/// Four.
/// Five.
/// Six.
/// Seven.
#[derive(Read)]
pub enum LongEmpty {}

mod m {
    #[derive(io_forward::Read)]
    enum Named {
        A {
            x: u8,
        },
    }
}
