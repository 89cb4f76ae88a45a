//! A wrapper that implements all four traits whatever it holds, so that an
//! enum can carry types that implement none of them. The impls stay valid
//! under the `where` bounds that the derives add for generic field types.

use std::io;

pub struct W<T>(pub T);

impl<T> io::Read for W<T> {
    fn read(&mut self, _: &mut [u8]) -> io::Result<usize> {
        Ok(0)
    }
}

impl<T> io::BufRead for W<T> {
    fn fill_buf(&mut self) -> io::Result<&[u8]> {
        Ok(&[])
    }
    fn consume(&mut self, _: usize) {}
}

impl<T> io::Write for W<T> {
    fn write(&mut self, buf: &[u8]) -> io::Result<usize> {
        Ok(buf.len())
    }
    fn flush(&mut self) -> io::Result<()> {
        Ok(())
    }
}

impl<T> io::Seek for W<T> {
    fn seek(&mut self, _: io::SeekFrom) -> io::Result<u64> {
        Ok(0)
    }
}
