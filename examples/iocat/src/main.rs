//! `iocat`: copies one input to its outputs with numbered lines and reports
//! the lines, bytes and CRC-32 it copied. See `iocat --help`.

use std::env;
use std::io::{self, Write};
use std::process;

use iocat::{run, Input, Options, Output, Tee};

const USAGE: &str = "\
usage: iocat [options] [INPUT]

Copies INPUT to the outputs, numbering the lines as `cat -n` does, then
prints a summary line (lines, bytes and CRC-32 of the bytes copied) on
standard error.

  INPUT              a file, or - for standard input; without one, iocat
                     reads its built-in text
  -o, --output FILE  write to FILE (- is standard output); may be given
                     more than once; without it, standard output
  -p, --plain        copy the lines without numbers
      --offset N     start at byte N: seeks in a file or the built-in
                     text, reads and drops N bytes of standard input
      --last N       copy only the last N bytes (not on standard input)
  -q, --quiet        no summary line
  -h, --help         this text
";

struct Args {
    input: Option<String>,
    outputs: Vec<String>,
    options: Options,
    quiet: bool,
}

fn parse_args(mut args: impl Iterator<Item = String>) -> Result<Option<Args>, String> {
    let mut parsed = Args {
        input: None,
        outputs: Vec::new(),
        options: Options::default(),
        quiet: false,
    };
    let number = |flag: &str, value: Option<String>| -> Result<u64, String> {
        let value = value.ok_or_else(|| format!("{} needs a number", flag))?;
        value
            .parse()
            .map_err(|_| format!("{} needs a number of bytes, not `{}`", flag, value))
    };
    while let Some(arg) = args.next() {
        match arg.as_str() {
            "-h" | "--help" => return Ok(None),
            "-o" | "--output" => parsed
                .outputs
                .push(args.next().ok_or_else(|| format!("{} needs a file", arg))?),
            "-p" | "--plain" => parsed.options.plain = true,
            "-q" | "--quiet" => parsed.quiet = true,
            "--offset" => parsed.options.offset = Some(number(&arg, args.next())?),
            "--last" => parsed.options.last = Some(number(&arg, args.next())?),
            _ if arg.starts_with('-') && arg != "-" => {
                return Err(format!("unknown option `{}`", arg))
            }
            _ if parsed.input.is_some() => return Err("more than one input".to_string()),
            _ => parsed.input = Some(arg),
        }
    }
    if parsed.outputs.is_empty() {
        parsed.outputs.push("-".to_string());
    }
    Ok(Some(parsed))
}

fn main() {
    let args = match parse_args(env::args().skip(1)) {
        Ok(Some(args)) => args,
        Ok(None) => {
            print!("{}", USAGE);
            return;
        }
        Err(message) => {
            eprintln!("iocat: {}\n\n{}", message, USAGE);
            process::exit(2);
        }
    };
    let input_name = match &args.input {
        None => "built-in text".to_string(),
        Some(name) if name == "-" => "standard input".to_string(),
        Some(name) => name.clone(),
    };
    let fail = |what: &str, e: io::Error| -> ! {
        eprintln!("iocat: {}: {}", what, e);
        process::exit(1);
    };
    let mut input = Input::open(args.input.as_deref()).unwrap_or_else(|e| fail(&input_name, e));
    let mut outputs = Vec::new();
    for name in &args.outputs {
        outputs.push(Output::create(name).unwrap_or_else(|e| fail(name, e)));
    }
    let mut tee = Tee(outputs);
    match run(&mut input, &mut tee, &args.options) {
        Ok(summary) => {
            if !args.quiet {
                // The outputs are flushed; the summary comes after them.
                let _ = writeln!(io::stderr(), "iocat: {}: {}", input_name, summary);
            }
        }
        // `iocat | head` closes the pipe early; that is not an error.
        Err(e) if e.kind() == io::ErrorKind::BrokenPipe => {}
        Err(e) => fail(&format!("copying {}", input_name), e),
    }
}
