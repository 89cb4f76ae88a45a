use io_forward::Read;

#[derive(Read)]
enum Second {
    A(u8),
    B,
}

#[derive(Read)]
enum EarlierCheckLaterVariant {
    A,
    B = 1,
}

#[derive(Read)]
enum Third {
    A(u8),
    B(std::fs::File),
    C { x: u8 },
    D(u8, u8),
}

#[derive(Read)]
enum Generic<'a, T: Iterator<Item = u8> = std::vec::IntoIter<u8>, const N: usize = 2>
where
    T: Clone,
{
    A(&'a mut [T; N]),
    B(T, T),
}
