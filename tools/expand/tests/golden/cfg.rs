use io_forward::{Read, Write};

// The compiler applies cfg and cfg_attr before the derives see the enum.
#[cfg_attr(all(), derive(Write))]
#[derive(Read)]
enum Configured {
    File(std::fs::File),
    #[cfg(unix)]
    Unix(std::os::unix::net::UnixStream),
    #[cfg(windows)]
    Windows(std::fs::File),
    #[cfg(feature = "never")]
    Feature(u8),
    #[cfg_attr(not(unix), cfg(any()))]
    Kept(std::net::TcpStream),
    #[cfg_attr(unix, cfg(not(unix)))]
    Dropped(u8),
}

#[cfg(any())]
#[derive(Read)]
enum Gone {
    A,
}
