use io_forward::Read;

#[derive(Read)]
enum Unit {
    A,
}

#[derive(Read)]
enum Parens {
    A(),
}

#[derive(Read)]
enum Braces {
    A {},
}

#[derive(Read)]
enum Hidden {
    #[doc(hidden)] A,
}

#[derive(Read)]
enum Documented {
    /// Marked from this doc comment to the identifier.
    A,
}
