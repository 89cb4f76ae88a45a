use io_forward::Seek;

pub mod outer {
    pub mod inner {
        #[derive(io_forward::Seek)]
        pub enum Deep {
            File(std::fs::File),
            Cursor(std::io::Cursor<Vec<u8>>),
        }
    }
}

pub fn local() {
    #[derive(Seek)]
    enum InFunction {
        File(std::fs::File),
    }
}

// Tokens in macro bodies are not items until the macro runs.
macro_rules! never_called {
    () => {
        #[derive(Seek)]
        enum NotAnItem {
            A(u8),
        }
    };
}
const _: &str = stringify!(#[derive(Seek)] enum NotAnItemEither { A(u8) });

#[derive(::io_forward::Seek)]
enum r#Raw {
    r#File(std::fs::File),
}
