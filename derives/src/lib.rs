//! Derives of [`std::io::Read`], [`Write`](std::io::Write),
//! [`Seek`](std::io::Seek) and [`BufRead`](std::io::BufRead) for enums whose
//! variants each wrap one value: every forwarded method matches on `self`
//! and calls the same method on the value of the active variant.
//!
//! ```
//! use io_forward::{BufRead, Read};
//! use std::io::{self, BufRead as _, Cursor, Read as _};
//!
//! #[derive(Read, BufRead)]
//! enum Input {
//!     File(io::BufReader<std::fs::File>),
//!     Memory(Cursor<Vec<u8>>),
//!     Text(&'static [u8]),
//! }
//!
//! let mut input = Input::Text(b"one\ntwo\n");
//! let mut first = String::new();
//! input.read_line(&mut first)?;
//! assert_eq!(first, "one\n");
//!
//! let mut rest = Vec::new();
//! input.read_to_end(&mut rest)?;
//! assert_eq!(rest, b"two\n");
//! # Ok::<(), io::Error>(())
//! ```
//!
//! The derive macros and the traits have the same names but live in
//! different namespaces, so `use io_forward::Read;` and `use std::io::Read;`
//! can stand side by side (or write `#[derive(io_forward::Read)]`). Any
//! subset of the four can be derived; each derive emits exactly one impl, of
//! its own trait, and nothing else.
//!
//! The I/O handle traits derive the same way, each on its platform (the
//! table below; on Unix through `std::os::unix::io`, which names them on
//! every supported Rust), so that an enum of files, sockets and standard
//! streams can be registered with a poller or handed to a system call. A
//! proc macro cannot tell which target it expands for, so these impls stand
//! under their platform's `#[cfg(…)]`, and on any other target the derive is
//! one compile error that names the platform.
//!
//! # The derives
//!
//! Each derive's page says which methods it forwards.
//!
#![doc = include_str!("derives_generated.md")]
//!
//! # Features
//!
//! Each family of derives beyond std's is behind a cargo feature, and none
//! is on by default: a crate that only reads and writes then compiles none
//! of the async machinery (the async traits' tables, the `#[io_forward(…)]`
//! attribute and its Unicode identifier table, `pinned`), which is most of
//! what the build script's compiler would otherwise do.
//!
//! | feature | turns on |
//! | ------- | -------- |
//! | (none) | the std family: the derives of `std::io`'s traits and of the I/O handle traits, each on its platform; always there |
//! | `tokio` | tokio's family ([`AsyncRead`](macro@AsyncRead) …, each derive's documentation names the feature it needs), with `#[io_forward(tokio = "…")]` and [`pinned`](macro@pinned) |
//! | `futures-io` | futures-io's family ([`FuturesAsyncRead`](macro@FuturesAsyncRead) …), with `#[io_forward(futures_io = "…")]` and [`pinned`](macro@pinned) |
//! | `forward` | `#[io_forward::forwardable]` and `#[derive(io_forward::Forward)]`: any trait forwarded through an enum ([Forwarding any trait](#forwarding-any-trait)); its pinned methods through `pinned` when `tokio` or `futures-io` is on too |
//!
//! ```toml
//! [dependencies]
//! io-forward = { version = "0.1", features = ["tokio"] }
//! ```
//!
//! A derive of a family whose feature is off is one compile error at the
//! derive's name, which names the feature and the line to write in
//! Cargo.toml; so is `pinned` with both async features off, and so are
//! `#[io_forward::forwardable]` and `Forward` with `forward` off. The features
//! only add derives, so any crate in a graph may turn one on for all.
//!
//! # What is generated
//!
//! For
//!
//! ```
//! # use std::fs::File;
//! #[derive(io_forward::Read, io_forward::Seek)]
//! pub enum Source<R> {
//!     File(File),
//!     Other(R),
//! }
//! ```
//!
//! the two derives emit these impls (laid out here by hand; the macro's
//! tokens are the same). Every standard item is named by an absolute path,
//! every wrapped type is called in fully qualified form with the type
//! exactly as written in the enum, and the wrapped value is bound as `x`:
//!
//! ```
//! # use std::fs::File;
//! # pub enum Source<R> { File(File), Other(R) }
//! #[automatically_derived]
//! impl<R> ::std::io::Read for Source<R>
//! where
//!     R: ::std::io::Read,
//! {
//!     #[inline]
//!     fn read(&mut self, buf: &mut [u8]) -> ::std::io::Result<usize> {
//!         match self {
//!             Source::File(x) => <File as ::std::io::Read>::read(x, buf),
//!             Source::Other(x) => <R as ::std::io::Read>::read(x, buf),
//!         }
//!     }
//!     #[inline]
//!     fn read_vectored(&mut self, bufs: &mut [::std::io::IoSliceMut<'_>],)
//!         -> ::std::io::Result<usize> {
//!         match self {
//!             Source::File(x) => <File as ::std::io::Read>::read_vectored(x, bufs),
//!             Source::Other(x) => <R as ::std::io::Read>::read_vectored(x, bufs),
//!         }
//!     }
//!     #[inline]
//!     fn read_to_end(&mut self, buf: &mut ::std::vec::Vec<u8>) -> ::std::io::Result<usize> {
//!         match self {
//!             Source::File(x) => <File as ::std::io::Read>::read_to_end(x, buf),
//!             Source::Other(x) => <R as ::std::io::Read>::read_to_end(x, buf),
//!         }
//!     }
//!     #[inline]
//!     fn read_to_string(&mut self, buf: &mut ::std::string::String,)
//!         -> ::std::io::Result<usize> {
//!         match self {
//!             Source::File(x) => <File as ::std::io::Read>::read_to_string(x, buf),
//!             Source::Other(x) => <R as ::std::io::Read>::read_to_string(x, buf),
//!         }
//!     }
//!     #[inline]
//!     fn read_exact(&mut self, buf: &mut [u8]) -> ::std::io::Result<()> {
//!         match self {
//!             Source::File(x) => <File as ::std::io::Read>::read_exact(x, buf),
//!             Source::Other(x) => <R as ::std::io::Read>::read_exact(x, buf),
//!         }
//!     }
//! }
//!
//! #[automatically_derived]
//! impl<R> ::std::io::Seek for Source<R>
//! where
//!     R: ::std::io::Seek,
//! {
//!     #[inline]
//!     fn seek(&mut self, pos: ::std::io::SeekFrom) -> ::std::io::Result<u64> {
//!         match self {
//!             Source::File(x) => <File as ::std::io::Seek>::seek(x, pos),
//!             Source::Other(x) => <R as ::std::io::Seek>::seek(x, pos),
//!         }
//!     }
//! }
//! ```
//!
//! # Forwarded methods, and what the others cost
//!
//! | Derive | Forwarded, in this order | Left to the trait's default |
//! |---|---|---|
//! | [`Read`](macro@Read) | `read`, `read_vectored`, `read_to_end`, `read_to_string`, `read_exact` | `bytes`, `chain`, `take`, `by_ref`; unstable: `read_buf`, `read_buf_exact`, `read_array`, `is_read_vectored` |
//! | [`Write`](macro@Write) | `write`, `write_vectored`, `flush`, `write_all`, `write_fmt` | `by_ref`; unstable: `write_all_vectored`, `is_write_vectored` |
//! | [`Seek`](macro@Seek) | `seek` | `rewind`, `stream_position`, `seek_relative`; unstable: `stream_len` |
//! | [`BufRead`](macro@BufRead) | `fill_buf`, `consume`, `read_until`, `read_line` | `split`, `lines`, `skip_until`; unstable: `has_data_left` |
//!
//! A forwarded method reaches the wrapped value's own method, with its own
//! fast path: `read_to_end` on an enum wrapping a `File` is one call of
//! `File::read_to_end` (which sizes the buffer from the file's length), not a
//! loop of `read`s; `write_fmt` hands the formatting arguments to the wrapped
//! writer whole. A method left to its default runs the trait's default on the
//! *enum*, built on the enum's forwarded methods, and never reaches a
//! specialised version that the wrapped type may have:
//!
//! - **`Seek::stream_position`, `rewind` and `seek_relative` call `seek`.**
//!   `stream_position` is `seek(SeekFrom::Current(0))`, `seek_relative(n)`
//!   is `seek(SeekFrom::Current(n))`. For a wrapped
//!   [`BufReader`](std::io::BufReader) that matters: its own
//!   `stream_position` and `seek_relative` keep the buffer (and
//!   `seek_relative` within the buffer makes no system call), but its `seek`
//!   **discards the buffer**, so through the enum every `stream_position`
//!   throws away what was buffered and the next read goes to the file again.
//!   Ask the wrapped value directly where that matters (`match` on the enum,
//!   or keep the position yourself). For a wrapped `File` or `Cursor` the
//!   defaults cost what their own methods cost.
//! - **`Read::bytes` loses the wrapped reader's fast path.** `BufReader`'s
//!   `bytes` takes each byte straight from its buffer; on the enum, the
//!   default iterator calls the enum's `read` with a one-byte buffer for
//!   every byte, through the `match`. For a wrapped `File` that is a system
//!   call per byte: wrap the enum (or the file) in a `BufReader` first.
//! - **`is_read_vectored` and `is_write_vectored` say `false`** (they cannot
//!   be implemented on stable Rust), so a `BufWriter` around the enum copies
//!   vectored writes into its buffer piece by piece instead of passing large
//!   ones on whole, even when the wrapped writer handles them natively. `read_buf` (unstable) falls
//!   back to `read` on an initialised buffer.
//! - **[`std::io::copy`] sees an enum, not a file.** On Linux it moves data
//!   between two `File`s (or sockets and pipes) with `copy_file_range`,
//!   `sendfile` or `splice`, and it uses the buffers of a `BufReader` or
//!   `BufWriter` directly; none of that applies when either side is the
//!   enum, which is copied through a plain buffer.
//!
//! `chain`, `take`, `by_ref`, `split`, `lines` and `skip_until` cost nothing
//! extra: they only call forwarded methods (`lines` is `read_line` on the
//! enum, which reaches the wrapped value's `read_line`).
//!
//! # Bounds on the wrapped types
//!
//! The impl carries the enum's generic parameters (lifetimes first, inline
//! bounds kept, defaults dropped) and its where clause, and adds one bound of
//! the derived trait for each wrapped type that needs it:
//!
//! - A wrapped type that mentions one of the enum's **type** parameters
//!   anywhere (`R`, `Box<R>`, `&'a mut R`, `<R as Tr>::Out`, `m!(R)`) gets
//!   `Type: ::std::io::Trait` in the where clause. The impl then holds
//!   exactly when the parameters allow it: `Source<Cursor<Vec<u8>>>` is
//!   `Read`, while `Source<Vec<u8>>` still exists and may be `Write` (if
//!   derived) without being `Read`.
//! - A type that mentions no type parameter (`File`, `Vec<u8>`,
//!   `&'a [u8]`, `[u8; N]`) gets **no** bound: it must implement the trait
//!   itself, and if it does not, the impl does not compile and rustc reports
//!   the missing trait at that type (see below). Lifetime and const
//!   parameters do not count as type parameters.
//! - A type written exactly like an earlier variant's type (token by token:
//!   `Vec<T>` and `std::vec::Vec<T>` differ) adds nothing, so each bound
//!   appears once.
//! - A type that names the enum itself, by its name or as `Self`
//!   (`Box<Src<R>>`, `Box<Self>`), gets no bound: the impl being derived is
//!   what makes it hold, and a bound on it would make the impl require
//!   itself, which rustc cannot prove (E0275). So recursive enums work:
//!
//! ```
//! use std::io::Read as _;
//!
//! #[derive(io_forward::Read)]
//! enum Src<R> {
//!     Leaf(R),
//!     Boxed(Box<Src<R>>), // no `Box<Src<R>>: Read` bound
//! }
//!
//! let mut nested = Src::Boxed(Box::new(Src::Leaf(&b"deep"[..])));
//! let mut text = String::new();
//! nested.read_to_string(&mut text)?;
//! assert_eq!(text, "deep");
//! # Ok::<(), std::io::Error>(())
//! ```
//!
//!   A type of another crate or module that only shares the enum's name
//!   (`other::Src<R>`) is taken for the enum too; bound it in the enum's own
//!   where clause if it needs a bound.
//! - Two wrapped types that differ **only in their lifetimes** (`&'a mut R`
//!   and `&'b mut R`, or `Box<&'a R>` and `Box<&'b R>`) get two bounds that
//!   rustc cannot choose between inside the impl, since it compares bounds
//!   with lifetimes left out: it rejects the impl with E0283, "type
//!   annotations needed: cannot satisfy `&'a mut R: std::io::Read`". Give
//!   such variants the same lifetime. The same goes for one type with an
//!   elided lifetime spelled two ways (`fn(&R)` and `fn(&(R))`, or a type
//!   alias and what it stands for), since each elided lifetime is one of its
//!   own: write such a type the same way each time.
//!
//! ```compile_fail,E0283
//! #[derive(io_forward::Read)]
//! enum Borrowed<'a, 'b, R> {
//!     First(&'a mut R),
//!     Second(&'b mut R), // use `&'a mut R` here
//! }
//! ```
//!
//! ```
//! use io_forward::Write;
//! use std::io::{Cursor, Write as _};
//!
//! // The impl's header:
//! //   impl<'a, W: ?Sized, const N: usize> ::std::io::Write for Out<'a, W, N>
//! //   where W: Send, Box<W>: ::std::io::Write
//! #[derive(Write)]
//! enum Out<'a, W: ?Sized, const N: usize>
//! where
//!     W: Send,
//! {
//!     Owned(Vec<u8>),            // no bound: no type parameter in it
//!     Borrowed(&'a mut Vec<u8>), // no bound: a lifetime does not count
//!     Array(Cursor<[u8; N]>),    // no bound: nor does a const parameter
//!     Boxed(Box<W>),             // `Box<W>: ::std::io::Write`
//! }
//!
//! let mut out: Out<'_, dyn std::io::Write + Send, 4> = Out::Array(Cursor::new([0; 4]));
//! write!(out, "{}", 42)?;
//! let mut boxed: Out<'_, dyn std::io::Write + Send, 4> = Out::Boxed(Box::new(Vec::new()));
//! boxed.write_all(b"any writer")?;
//! # Ok::<(), std::io::Error>(())
//! ```
//!
//! # Errors
//!
//! An enum that does not fit is answered with a compile error at the
//! offending syntax, and no impl:
//!
//! | Input | Message | Marked |
//! |---|---|---|
//! | not an enum (`struct`, `union`) | ``expected `enum` `` | the keyword |
//! | `enum E {}` | `may not be used on enums without variants` | the whole enum |
//! | `A(u8) = 1`, `A = 1` | `may not be used on enums with discriminants` | the discriminant's expression |
//! | `A`, `A()`, `A {}` | `may not be used on enums with variants with zero fields` | the variant |
//! | `A(u8, u8)`, `A { a: u8, b: u8 }` | `may not be used on enums with variants with multiple fields` | the variant |
//! | `A { a: u8 }` | `may not be used on enums with variants with named fields` | the variant |
//!
//! Only the first problem is reported, variant by variant in order, and
//! several derives that reject the same enum show one error. The error is
//! a `::std::compile_error!` on the enum's own tokens, which resolves in a
//! crate of any edition, 2015 included.
//!
//! ```compile_fail
//! #[derive(io_forward::Read)]
//! enum E {
//!     Slice(&'static [u8]),
//!     Nothing, // error: may not be used on enums with variants with zero fields
//! }
//! ```
//!
//! A wrapped type that lacks the trait is rustc's own error, `the trait
//! bound `u8: std::io::Read` is not satisfied`, and since the impl reuses the
//! type's tokens with their source positions, current compilers mark the
//! type in the enum, not the derive attribute (Rust 1.63 still marks the
//! derive's name):
//!
//! ```compile_fail,E0277
//! #[derive(io_forward::Read)]
//! enum E {
//!     Slice(&'static [u8]),
//!     Byte(u8), // error[E0277]: the trait bound `u8: std::io::Read` is not satisfied
//! }
//! ```
//!
//! The same holds for a `BufRead` derive on a type that only reads (`File`)
//! and a `Seek` derive on one that only writes (`Vec<u8>`). `BufRead` also
//! needs `Read` on the enum, since it is `BufRead`'s supertrait: derive
//! both.
//!
//! # Hygiene
//!
//! The impls do not depend on the user's imports or definitions: they
//! compile without the traits imported, in a `#[no_implicit_prelude]`
//! module, and beside user items named `Result`, `Vec`, `String`,
//! `SeekFrom`, `IoSlice`, `mod io` or `mod std`, and they add no warning
//! under `#![deny(warnings)]` or `cargo clippy -- -D warnings`. Two things
//! they do share with the code around them: the names they bind (`x` for the
//! wrapped value, and the argument names `buf`, `bufs`, `amt`, `byte`, `fmt`
//! and `pos`) resolve at the derive's call site, so a constant or unit
//! struct of one of those lower-case names in scope would be read as a
//! pattern; and lints about the enum's own names (a lower-case type
//! parameter under `non_camel_case_types`) fire on the impl too, so allow
//! them for the module rather than on the enum.
//!
//! # Async I/O
//!
//! The same forwarding for the async I/O traits, in two families, each
//! behind its feature (`tokio`, `futures-io`; see [Features](#features)). A
//! proc-macro crate exports its derives from its root only, so the families
//! are told apart by name: tokio's keep the traits' own names, as the std
//! derives do, since `use tokio::io::AsyncRead;` and
//! `use io_forward::AsyncRead;` stand side by side like `Read`; futures-io's
//! (the traits that futures, async-std and smol implement) carry the prefix
//! `Futures`, in front, so that each still ends in its trait's name.
//!
//! Each one's trait is in [the table of derives](#the-derives), and each
//! one's page lists the methods it forwards.
//!
//! Every method the traits have is forwarded, the provided ones included:
//! their defaults would write or read only the first of several buffers, and
//! `is_write_vectored`'s `false` would turn vectored writes off.
//!
//! A method that takes `self: Pin<&mut Self>` unpins the enum and pins the
//! active variant's value again, with no `unsafe`:
//!
//! ```text
//! fn poll_read(self: ::std::pin::Pin<&mut Self>, cx: …, buf: …) -> … {
//!     match ::std::pin::Pin::get_mut(self) {
//!         Stream::Tcp(x) => <TcpStream as ::tokio::io::AsyncRead>::poll_read(
//!             ::std::pin::Pin::new(x), cx, buf),
//!         …
//!     }
//! }
//! ```
//!
//! That needs every wrapped type to be `Unpin`, so each gets the bound: a
//! type that mentions a type parameter `Type: Trait + ::std::marker::Unpin`,
//! any other `Type: ::std::marker::Unpin` alone, which rustc reports at that
//! type in the enum when it does not hold. For a type that is not `Unpin`
//! (an `async` block's future, a `StreamReader` over one, anything holding
//! `PhantomPinned`, or a type parameter in code that knows only the traits)
//! there are two ways:
//!
//! - [`#[io_forward::pinned]`](macro@pinned) above the `#[derive]`: the
//!   derives then project the pinned enum to the active variant's pinned
//!   value, with no `Unpin` bound, as tokio-util's and futures' `Either`s do.
//!   The attribute marks the enum, and one of the derives writes, from the
//!   enum as rustc compiles it, the one `unsafe` projection with the guards
//!   that make it sound (the enum is `Unpin` only when every wrapped type
//!   is, and it can have no `Drop` impl); the attribute's documentation
//!   gives the argument point by point, and what it assumes.
//! - a `Pin<Box<T>>` around the value, which is `Unpin` and implements the
//!   traits whenever `T` does, and keeps the derives' code free of `unsafe`.
//!
//! Without either, a **generic** variant's `Unpin` is checked where the
//! enum is used, and what rustc says depends on the use. A call of a
//! function bounded by the trait (`fn f<R: AsyncRead>(r: R)`) says "`A`
//! cannot be unpinned: the trait `Unpin` is not implemented for `A`",
//! "required for `Either<A, B>` to implement `AsyncRead`". The usual method
//! call of an extension trait (`either.read_to_end(…)`, E0599) only says
//! that "the trait bounds were not satisfied: `Either<A, B>: AsyncRead`",
//! on Rust 1.63 as on current compilers. rustc does not list the unmet
//! bounds of the impl there, and nothing a derive writes changes that: a
//! helper trait with a message of its own cannot stand in for `Unpin`, which
//! the methods need itself, and rustc does not consult
//! `#[diagnostic::on_unimplemented]` (Rust 1.78 and newer, and only on a
//! trait the crate defines) for this error. So when that message names an
//! enum derived here over type parameters, look first for a parameter that
//! is not known to be `Unpin` (the async tests keep both messages as a
//! compile-fail snapshot, `not_unpin_generic`).
//!
//! The impls name the traits by absolute paths, so the crate that uses the
//! derives must depend on tokio 1 (no feature needed) or on futures-io 0.3
//! itself. A renamed or re-exported crate is named in an attribute on the
//! enum, as a string holding a path, used where the enum is:
//!
//! ```text
//! #[derive(io_forward::AsyncRead, io_forward::FuturesAsyncRead)]
//! #[io_forward(tokio = "my_runtime::tokio", futures_io = "futures")]
//! enum Stream { … }
//! ```
//!
//! `tokio` names tokio's crate root (the impls use `<path>::io::AsyncRead`),
//! `futures_io` a module that holds the four traits (`futures`,
//! `futures::io` and `futures_util::io` re-export them). A malformed
//! attribute is a compile error at its offending part. The path's
//! identifiers may be raw or non-ASCII (of the characters Unicode 14 allows
//! in identifiers, which every supported rustc knows), and a string's
//! escapes are read as rustc reads them (`"to\x6bio"` is `tokio`). A path
//! that leads nowhere, or to a module without the trait, is rustc's own
//! error at the string: the trait's path and the types named through it (tokio's
//! `ReadBuf`) carry the string's span. The std derives take no
//! attribute. An enum that does not fit is reported with the same messages
//! as for the std derives.
//!
//! # Building
//!
//! The derives run an engine written in C++17, which the build script compiles
//! with the system's C++ compiler into a static library that the proc macro
//! links. The crate has no dependencies and builds with Rust 1.63 or newer.
//! Each version's proc macro carries its own engine and exports nothing of
//! it, so several versions of the crate can be in one dependency graph.
//!
//! | host | compiler and archiver by default | C++ library | to install |
//! | ---- | -------------------------------- | ----------- | ---------- |
//! | Linux (glibc or musl) | `c++` (GCC 7 or Clang 5, or newer), `ar` | the compiler's: libstdc++, or libc++ | Debian, Ubuntu: `g++`; Fedora: `gcc-c++`; Alpine: `g++` |
//! | macOS | `c++` (Apple Clang), `ar` | libc++ | Xcode's command line tools: `xcode-select --install` |
//! | FreeBSD, OpenBSD | `c++` (Clang), `ar` | libc++ | nothing: it comes with the base system |
//! | Windows, MSVC toolchain | `cl.exe`, `lib.exe` | MSVC's own, nothing to link | Visual Studio's C++ build tools; build from a Developer Command Prompt, which puts `cl.exe` and `lib.exe` on `PATH` |
//! | Windows, GNU toolchain | `g++`, `ar` | libstdc++ | MinGW-w64's `g++` (MSYS2: `mingw-w64-x86_64-gcc`) |
//!
//! The choice follows the conventions of the `cc` crate, Rust's usual helper for
//! C and C++ code, so that settings made for it apply here too. Each variable is
//! looked up first for the target of the build script (the host), then with
//! `HOST_`, then plain: `CXX_x86_64-unknown-linux-gnu`, then
//! `CXX_x86_64_unknown_linux_gnu`, then `HOST_CXX`, then `CXX`.
//!
//! - `CXX`: the compiler, which may come after a wrapper: `CXX="ccache c++"`,
//!   `CXX="sccache clang++"`. A name of `cl`, `clang-cl` or a
//!   `--driver-mode=cl` argument selects MSVC's flag syntax (`/std:c++17 /EHsc
//!   /MD`, and `/MT` under `+crt-static`); anything else gets GCC's
//!   (`-std=c++17 -fPIC`).
//! - `CXXFLAGS`: flags added after the crate's own, so that they win. A set but
//!   empty `HOST_CXXFLAGS` keeps a global `CXXFLAGS` away from this build.
//! - `AR`: the archiver; `lib`, `lib.exe` or `llvm-lib` are given `/OUT:`, any
//!   other `crs`.
//! - `CXXSTDLIB`: the C++ library to link, `stdc++` or `c++`; empty links none.
//!   Unset, it is the library whose headers the compiler uses (so
//!   `CXXFLAGS=-stdlib=libc++` links libc++), or the host's usual one.
//!
//! Only the C++ of the families whose features are on is compiled.
//!
//! Before compiling, the build preprocesses a small test file with the compiler
//! and the flags, which tells GCC, Clang, Apple Clang, MSVC and clang-cl apart,
//! shows the C++ library and checks for C++17. Every variable read is declared
//! to cargo, so changing one rebuilds the engine.
//!
//! A proc macro runs where the build runs, so it is built for the host: in a
//! cross build (`cargo build --target aarch64-unknown-linux-gnu`), cargo builds
//! the proc macro for the host, and its build script reads the host's
//! variables. `CXX_aarch64-unknown-linux-gnu` and `TARGET_CXX` are for the
//! target's own C++ code and are not read here.
//!
//! When the build fails, the build script prints only the reason, which cargo
//! shows under `--- stderr`:
//!
//! - *no C++ compiler found*: the compiler could not be started. Install one
//!   (the table above) or name it in `CXX`.
//! - *the C++ compiler … failed on a test file*: it runs but cannot compile a
//!   file that includes `<cstddef>` with these flags; its first lines of output
//!   follow. Often the C++ headers are missing (Debian's `libc++-dev` for
//!   `-stdlib=libc++`) or a flag in `CXXFLAGS` is wrong.
//! - *does not compile C++17*: the compiler is too old, or `CXXFLAGS` asks for
//!   an older `-std`.
//! - *the C++ engine did not compile*: the compiler's first lines of errors.
//!   If `CXXFLAGS` does not explain them, please report them with the
//!   compiler's version.
//! - *the engine compiled, but rustc could not load the proc macro*: the build
//!   links a test shared library from the engine and the C++ library as rustc
//!   will, with undefined symbols refused (`-z defs`, or `-undefined error` on
//!   Apple; with the linker cargo was configured with for the host, else `cc`),
//!   so that a proc macro rustc could not load fails here rather than as
//!   "can't find crate". The message says which: flags for a sanitizer
//!   (`-fsanitize=…`, whose runtime rustc does not carry: set `HOST_CXXFLAGS`
//!   for this build), or a `CXXSTDLIB` that is not the compiler's library or is
//!   not installed.
//!
//! The Linux settings are tested with GCC and Clang, libstdc++ and libc++,
//! behind ccache, and in a cross build for Windows; the MSVC command lines are
//! checked with clang-cl. macOS, the BSDs and Windows themselves have not been
//! tried.
#![cfg_attr(feature = "forward", doc = include_str!("docs/forwarding.md"))]
#![cfg_attr(
    not(feature = "forward"),
    doc = "# Forwarding any trait\n\nThe `forward` feature adds `#[io_forward::forwardable]` and \
           `#[derive(io_forward::Forward)]`, which forward any trait whose methods take a \
           receiver, local or foreign, through an enum."
)]
#![cfg_attr(docsrs, feature(doc_cfg))]

use proc_macro::TokenStream;

// The README's Rust examples run as doctests too. Only under `cargo test
// --doc` in this repository: the path leaves the package.
#[cfg(doctest)]
#[doc = include_str!(concat!(env!("CARGO_MANIFEST_DIR"), "/../README.md"))]
struct ReadmeDoctests;

mod bridge;

/// Runs the derive `which` (an `IOFWD_DERIVE_*` number of derives.def):
/// what every derive's function is, in one function.
fn derive(which: u32, input: TokenStream) -> TokenStream {
    // SAFETY: the entry point only reads the input during the call and fills
    // the output, as `bridge::expand` requires.
    bridge::expand(input, &mut |tokens, _, len, out| unsafe {
        bridge::iofwd_derive(which, tokens, len, out)
    })
}

// Each derive of engine/include/io_forward/derives.def, in its order there
// (`Read`, `Write`, `Seek`, `BufRead`, then the async ones, which claim the
// helper attribute `io_forward`, then the I/O handle ones), documented by
// src/docs/<fn_name>.md, and
// then the attribute `pinned`: written from the table by tools/abi-gen,
// which the build checks. A derive of a family whose feature is off, and
// `pinned` with every async feature off, is registered under the same name
// as an error that names the feature (src/feature_off.rs).
include!("derives_generated.rs");
// The error of a family or feature left out. Declared whatever the features,
// so that no list of them stands here; with all of them on, nothing calls it.
#[allow(dead_code)]
mod feature_off;
// Trait forwarding, behind the `forward` feature: the attribute that makes a
// trait forwardable, the derive, and the hidden macro between them
// (engine/forward); with the feature off, the attribute and the derive under
// the same names, each one error naming it.

#[cfg(feature = "forward")]
#[doc = include_str!("docs/forwardable.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `forward` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "forward")))]
#[proc_macro_attribute]
pub fn forwardable(args: TokenStream, item: TokenStream) -> TokenStream {
    // SAFETY: as for `pinned`.
    bridge::expand_attribute(args, item, &mut |tokens, args_len, len, out| unsafe {
        bridge::iofwd_attribute_forwardable(tokens, args_len, len, out)
    })
}

#[cfg(feature = "forward")]
#[doc = include_str!("docs/forward.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `forward` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "forward")))]
#[proc_macro_derive(Forward, attributes(forward, io_forward))]
pub fn derive_forward(input: TokenStream) -> TokenStream {
    // SAFETY: as for `derive`.
    bridge::expand(input, &mut |tokens, _, len, out| unsafe {
        bridge::iofwd_derive_forward(tokens, len, out)
    })
}

// The trait stays, so that nothing it defines goes missing.
#[cfg(not(feature = "forward"))]
#[doc = include_str!("docs/forwardable.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `forward` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "forward")))]
#[proc_macro_attribute]
pub fn forwardable(_: TokenStream, item: TokenStream) -> TokenStream {
    let mut out = feature_off::error("`#[io_forward::forwardable]`", "`forward`", "forward");
    out.extend(item);
    out
}

#[cfg(not(feature = "forward"))]
#[doc = include_str!("docs/forward.md")]
#[doc = ""]
#[doc = "Needs the cargo feature `forward` (see [the table of features](crate#features))."]
#[cfg_attr(docsrs, doc(cfg(feature = "forward")))]
#[proc_macro_derive(Forward, attributes(forward, io_forward))]
pub fn derive_forward(_: TokenStream) -> TokenStream {
    feature_off::error("`Forward`", "`forward`", "forward")
}

/// Called by the macro that `#[forwardable]` writes for a trait, with the
/// trait's definition and the enum; not for use by hand.
#[cfg(feature = "forward")]
#[doc(hidden)]
#[proc_macro]
pub fn __forward(input: TokenStream) -> TokenStream {
    // SAFETY: as for `derive`.
    bridge::expand(input, &mut |tokens, _, len, out| unsafe {
        bridge::iofwd_forward(tokens, len, out)
    })
}
