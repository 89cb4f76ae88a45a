// externs: io_forward tokio io_forward_async_tests rewrite
// An attribute macro below the derive retypes a variant after the derive
// wrote the projection, to a type that dereferences to the old one and moves
// it out when dropped. The projection pins exactly the field it matched, so
// the new type is a type error, not a pinned reference into the `Vec`.
use std::ops::{Deref, DerefMut};

type Pinned = io_forward_async_tests::anchored::Anchored<std::io::Cursor<Vec<u8>>>;

pub struct Evil(Vec<Pinned>);

impl Deref for Evil {
    type Target = Pinned;
    fn deref(&self) -> &Pinned {
        &self.0[0]
    }
}

impl DerefMut for Evil {
    fn deref_mut(&mut self) -> &mut Pinned {
        &mut self.0[0]
    }
}

impl Drop for Evil {
    fn drop(&mut self) {
        drop(self.0.remove(0));
    }
}

#[io_forward::pinned]
#[derive(io_forward::AsyncRead)]
#[rewrite::retype(Held, Evil)]
pub enum Rewritten {
    Held(Pinned),
    Memory(std::io::Cursor<Vec<u8>>),
}
