//! Runs the `iocat` binary as a person would: on its built-in text, on a file
//! in a temporary directory with output files, and on standard input.

use std::fs;
use std::io::Write;
use std::path::PathBuf;
use std::process::{Command, Output, Stdio};

const DEFAULT_TEXT: &[u8] = include_bytes!("../src/default.txt");

fn iocat() -> Command {
    Command::new(env!("CARGO_BIN_EXE_iocat"))
}

fn run(cmd: &mut Command) -> Output {
    let output = cmd.output().expect("iocat runs");
    assert!(
        output.status.success(),
        "iocat failed: {}",
        String::from_utf8_lossy(&output.stderr)
    );
    output
}

fn stderr(output: &Output) -> String {
    String::from_utf8(output.stderr.clone()).unwrap()
}

/// A directory of its own under the system's temporary directory, removed
/// when the test ends.
struct TempDir(PathBuf);

impl TempDir {
    fn new(name: &str) -> TempDir {
        let dir = std::env::temp_dir().join(format!("iocat-{}-{}", name, std::process::id()));
        let _ = fs::remove_dir_all(&dir);
        fs::create_dir_all(&dir).unwrap();
        TempDir(dir)
    }
}

impl Drop for TempDir {
    fn drop(&mut self) {
        let _ = fs::remove_dir_all(&self.0);
    }
}

/// `cat -n`'s output for `text`.
fn numbered(text: &[u8]) -> Vec<u8> {
    let mut out = Vec::new();
    for (i, line) in text.split_inclusive(|&b| b == b'\n').enumerate() {
        write!(out, "{:6}\t", i + 1).unwrap();
        out.extend_from_slice(line);
    }
    out
}

#[test]
fn without_arguments_it_numbers_the_built_in_text() {
    let output = run(&mut iocat());
    assert_eq!(output.stdout, numbered(DEFAULT_TEXT));
    // The values a person can check with `wc -lc` and zlib's crc32.
    assert_eq!(
        stderr(&output),
        "iocat: built-in text: 11 lines, 626 bytes, crc32 18a81888 (from byte 0 of 626)\n"
    );
}

#[test]
fn a_file_goes_to_every_output_file_and_seeks() {
    let dir = TempDir::new("files");
    let input = dir.0.join("in.txt");
    let text = b"alpha\nbeta\ngamma\ndelta"; // no newline at the end
    fs::write(&input, text).unwrap();
    let (a, b) = (dir.0.join("a.txt"), dir.0.join("b.txt"));

    let output = run(iocat()
        .arg(&input)
        .arg("-o")
        .arg(&a)
        .arg("--output")
        .arg(&b));
    assert!(output.stdout.is_empty(), "outputs given: nothing on stdout");
    assert_eq!(fs::read(&a).unwrap(), numbered(text));
    assert_eq!(fs::read(&b).unwrap(), numbered(text));
    assert_eq!(
        stderr(&output),
        format!(
            "iocat: {}: 4 lines, 22 bytes, crc32 4652aa5e (from byte 0 of 22)\n",
            input.display()
        )
    );

    // `-` adds standard output beside a file; --offset seeks into the file.
    let output = run(iocat()
        .arg(&input)
        .args(["--plain", "--offset", "6", "-o", "-", "-o"])
        .arg(&a));
    assert_eq!(output.stdout, &text[6..]);
    assert_eq!(fs::read(&a).unwrap(), &text[6..]);
    assert!(stderr(&output).ends_with("3 lines, 16 bytes, crc32 94419da2 (from byte 6 of 22)\n"));

    let output = run(iocat().arg(&input).args(["-p", "-q", "--last", "5"]));
    assert_eq!(output.stdout, b"delta");
    assert_eq!(stderr(&output), "");
}

#[test]
fn standard_input_is_read_and_skipped_not_seeked() {
    let mut child = iocat()
        .args(["-", "--offset", "3"])
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .unwrap();
    child
        .stdin
        .take()
        .unwrap()
        .write_all(b"xx\none\ntwo\n")
        .unwrap();
    let output = child.wait_with_output().unwrap();
    assert!(output.status.success());
    assert_eq!(output.stdout, b"     1\tone\n     2\ttwo\n");
    assert_eq!(
        stderr(&output),
        "iocat: standard input: 2 lines, 8 bytes, crc32 12ba0be6 (from byte 3)\n"
    );

    let output = iocat()
        .args(["-", "--last", "3"])
        .stdin(Stdio::null())
        .output()
        .unwrap();
    assert_eq!(output.status.code(), Some(1));
    assert!(stderr(&output).contains("--last needs an input that can seek"));
}

#[test]
fn bad_arguments_and_missing_files_are_reported() {
    let output = iocat().arg("--frobnicate").output().unwrap();
    assert_eq!(output.status.code(), Some(2));
    assert!(stderr(&output).starts_with("iocat: unknown option `--frobnicate`"));

    let dir = TempDir::new("missing");
    let output = iocat().arg(dir.0.join("nothing-here")).output().unwrap();
    assert_eq!(output.status.code(), Some(1));
    assert!(
        stderr(&output).contains("nothing-here: "),
        "{}",
        stderr(&output)
    );
}
