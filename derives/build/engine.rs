// Compiling the C++ engine into a static archive for a Rust crate to link.
//
// Shared by every build script that links the engine: the derive crate's own
// `build.rs`, and crates that reuse the engine with front ends of their own,
// through `include!("<path>/derives/build/engine.rs");`. Everything sits in one
// module so that the includer's own imports cannot clash with these. It uses
// nothing newer than Rust 1.63, the oldest compiler the derive crate supports.
#[allow(dead_code)]
mod engine_build {
    use std::env;
    use std::ffi::OsString;
    use std::fs;
    use std::path::{Path, PathBuf};
    use std::process::Command;
    use std::sync::atomic::{AtomicUsize, Ordering};
    use std::sync::Mutex;
    use std::thread;

    /// A directory whose `.cpp` files are compiled.
    pub struct Sources {
        pub dir: PathBuf,
        /// Whether subdirectories are searched too.
        pub recursive: bool,
    }

    /// One static library: what goes into it and what invalidates it.
    pub struct Library<'a> {
        /// Linked as `static=<name>`; the archive is `lib<name>.a` in OUT_DIR.
        pub name: &'a str,
        pub sources: &'a [Sources],
        /// Files under `sources` that are not compiled.
        pub exclude: &'a [PathBuf],
        /// Passed as `-I`, in order; their files are watched like the sources.
        pub include_dirs: &'a [PathBuf],
        /// The build script and whatever it includes.
        pub build_files: &'a [PathBuf],
    }

    struct Job {
        source: PathBuf,
        object: PathBuf,
    }

    /// Compiles, archives and tells cargo how to link the library. Panics with
    /// the compiler's output when a file does not compile.
    pub fn build(lib: &Library) {
        let out_dir = PathBuf::from(env::var_os("OUT_DIR").expect("OUT_DIR is set by cargo"));
        for var in ["CXX", "CXXFLAGS", "AR"] {
            println!("cargo:rerun-if-env-changed={}", var);
        }
        for file in lib.build_files {
            println!("cargo:rerun-if-changed={}", file.display());
        }
        let mut watched: Vec<&PathBuf> = lib.sources.iter().map(|s| &s.dir).collect();
        watched.extend(lib.include_dirs);
        watched.sort();
        watched.dedup();
        for dir in watched {
            // A watched directory also catches files added to it later.
            println!("cargo:rerun-if-changed={}", dir.display());
            for file in files_under(dir, true, &["cpp", "h", "hpp", "inc", "def"]) {
                println!("cargo:rerun-if-changed={}", file.display());
            }
        }

        let obj_dir = out_dir.join(format!("{}-obj", lib.name));
        let mut jobs = Vec::new();
        for (tree, sources) in lib.sources.iter().enumerate() {
            for source in files_under(&sources.dir, sources.recursive, &["cpp"]) {
                if lib.exclude.contains(&source) {
                    continue;
                }
                // Mirroring each tree's layout keeps equal file names in
                // different directories apart.
                let rel = source
                    .strip_prefix(&sources.dir)
                    .expect("found under its tree");
                let object = obj_dir.join(tree.to_string()).join(rel).with_extension("o");
                jobs.push(Job { source, object });
            }
        }
        if jobs.is_empty() {
            panic!("no C++ sources found for {}", lib.name);
        }
        // A stale entry would otherwise go unnoticed once its file moved.
        for file in lib.exclude {
            if !file.is_file() {
                panic!("{}: excluded source {} does not exist", lib.name, file.display());
            }
        }

        let (cxx, cxx_args) = tool("CXX", "c++");
        let mut args: Vec<OsString> = cxx_args;
        for flag in ["-std=c++17", "-fPIC", "-Wall", "-Wextra", opt_flag()] {
            args.push(flag.into());
        }
        for dir in lib.include_dirs {
            let mut flag = OsString::from("-I");
            flag.push(dir);
            args.push(flag);
        }
        // The user's flags come last so that they override ours.
        if let Some(flags) = env::var_os("CXXFLAGS") {
            let flags = flags.to_string_lossy().into_owned();
            args.extend(flags.split_whitespace().map(OsString::from));
        }

        let units = units(&obj_dir, &jobs, threads(jobs.len()));
        compile_all(&cxx, &args, &units);

        let archive = out_dir.join(format!("lib{}.a", lib.name));
        // `ar r` keeps members it is not given, so objects of removed sources
        // would linger in an old archive.
        let _ = fs::remove_file(&archive);
        let (ar, ar_args) = tool("AR", "ar");
        let mut command = Command::new(&ar);
        command.args(&ar_args).arg("crs").arg(&archive);
        command.args(units.iter().map(|j| &j.object));
        run(&mut command, &ar);

        println!("cargo:rustc-link-search=native={}", out_dir.display());
        println!("cargo:rustc-link-lib=static={}", lib.name);
        println!("cargo:rustc-link-lib=dylib=stdc++");
    }

    /// The engine runs inside every build of every crate that uses the derives,
    /// and cargo builds proc macros at opt-level 0 by default, so the engine
    /// never drops to -O0, which bench/engine measured 7 to 10 times slower
    /// per derive. -O1 ran as fast as -O2 within the noise there, and compiles
    /// the engine in about three quarters of the time (scripts/bench.sh prints
    /// both figures), so -O1 it is.
    fn opt_flag() -> &'static str {
        match env::var("OPT_LEVEL").as_deref() {
            Ok("3") => "-O3",
            Ok("s") | Ok("z") => "-Os",
            _ => "-O1",
        }
    }

    /// The compiler threads to use: cargo's job count, else the machine's.
    fn threads(files: usize) -> usize {
        env::var("NUM_JOBS")
            .ok()
            .and_then(|n| n.parse::<usize>().ok())
            .or_else(|| thread::available_parallelism().ok().map(|n| n.get()))
            .unwrap_or(1)
            .max(1)
            .min(files.max(1))
    }

    /// The translation units to compile: one per thread, each including a
    /// share of the sources balanced by weight, or the sources themselves when
    /// there are threads enough for all. Every source parses the same standard
    /// headers, which costs more than most of them compile to, so fewer units
    /// make a build on few cores much faster (half the time on 2 jobs in
    /// bench/py/build.py), while one unit per thread keeps all cores busy.
    /// Sources sharing a unit share its anonymous namespace: two files may not
    /// define the same internal name (the whole engine in one unit compiles).
    fn units(obj_dir: &Path, sources: &[Job], threads: usize) -> Vec<Job> {
        if threads >= sources.len() {
            return sources
                .iter()
                .map(|j| Job {
                    source: j.source.clone(),
                    object: j.object.clone(),
                })
                .collect();
        }
        let mut order: Vec<(u64, &Job)> = sources.iter().map(|j| (weight(&j.source), j)).collect();
        order.sort_by(|a, b| b.0.cmp(&a.0).then(a.1.source.cmp(&b.1.source)));
        let mut bins: Vec<(u64, Vec<&Job>)> = (0..threads).map(|_| (0, Vec::new())).collect();
        for (w, job) in order {
            let bin = bins
                .iter_mut()
                .min_by_key(|b| b.0)
                .expect("at least one thread");
            bin.0 += w;
            bin.1.push(job);
        }
        fs::create_dir_all(obj_dir)
            .unwrap_or_else(|e| panic!("cannot create {}: {}", obj_dir.display(), e));
        let mut units = Vec::new();
        for (i, (_, mut members)) in bins.into_iter().enumerate() {
            members.sort_by(|a, b| a.source.cmp(&b.source));
            let mut text = String::new();
            for job in members {
                let path = job.source.to_string_lossy().replace('\\', "/");
                text.push_str(&format!("#include \"{}\"\n", path));
            }
            let source = obj_dir.join(format!("unit-{}.cpp", i));
            // Rewritten only when it changes, so that its timestamp does not
            // make anything look newer than it is.
            if fs::read_to_string(&source).ok().as_deref() != Some(text.as_str()) {
                fs::write(&source, &text)
                    .unwrap_or_else(|e| panic!("cannot write {}: {}", source.display(), e));
            }
            units.push(Job {
                object: source.with_extension("o"),
                source,
            });
        }
        units
    }

    /// How much a source costs to compile, roughly: its number of `(`, which
    /// counts calls and declarations but not the rows of a data table. Bytes
    /// were a poor measure: the Unicode tables are among the largest files and
    /// the cheapest to compile, and balancing by bytes left one of two units
    /// 40 % more work than the other (14.5 G against 10.1 G compiler
    /// instructions; 12.2 G against 12.1 G by this count).
    fn weight(source: &Path) -> u64 {
        match fs::read(source) {
            Ok(bytes) => bytes.iter().filter(|&&b| b == b'(').count() as u64,
            Err(_) => 0,
        }
    }

    /// A tool from the environment, which may carry arguments of its own
    /// ("ccache g++"), or the default.
    fn tool(var: &str, default: &str) -> (OsString, Vec<OsString>) {
        let value = env::var_os(var)
            .map(|v| v.to_string_lossy().into_owned())
            .filter(|v| !v.trim().is_empty())
            .unwrap_or_else(|| default.to_string());
        let mut words = value.split_whitespace().map(OsString::from);
        let program = words.next().expect("not empty");
        (program, words.collect())
    }

    fn compile_all(cxx: &OsString, args: &[OsString], jobs: &[Job]) {
        let threads = threads(jobs.len());
        let next = AtomicUsize::new(0);
        let failures = Mutex::new(Vec::new());
        thread::scope(|scope| {
            for _ in 0..threads {
                scope.spawn(|| loop {
                    let index = next.fetch_add(1, Ordering::Relaxed);
                    let job = match jobs.get(index) {
                        Some(job) => job,
                        None => break,
                    };
                    if let Err(message) = compile(cxx, args, job) {
                        failures
                            .lock()
                            .unwrap_or_else(|e| e.into_inner())
                            .push((index, message));
                    }
                });
            }
        });
        let mut failures = failures.into_inner().unwrap_or_else(|e| e.into_inner());
        if !failures.is_empty() {
            failures.sort();
            let mut report: Vec<String> = failures.into_iter().map(|(_, m)| m).collect();
            // A compiler that cannot be started fails every file the same way.
            report.dedup();
            panic!("\n{}", report.join("\n"));
        }
    }

    fn compile(cxx: &OsString, args: &[OsString], job: &Job) -> Result<(), String> {
        if let Some(dir) = job.object.parent() {
            fs::create_dir_all(dir)
                .map_err(|e| format!("cannot create {}: {}", dir.display(), e))?;
        }
        let output = Command::new(cxx)
            .args(args)
            .arg("-c")
            .arg(&job.source)
            .arg("-o")
            .arg(&job.object)
            .output()
            .map_err(|e| {
                format!(
                    "cannot run the C++ compiler `{}`: {} (set CXX to a C++17 compiler)",
                    cxx.to_string_lossy(),
                    e
                )
            })?;
        let stderr = String::from_utf8_lossy(&output.stderr);
        if !output.status.success() {
            return Err(format!(
                "compiling {} failed ({}):\n{}",
                job.source.display(),
                output.status,
                stderr
            ));
        }
        for line in stderr.lines() {
            println!("cargo:warning={}", line);
        }
        Ok(())
    }

    fn run(command: &mut Command, program: &OsString) {
        let name = program.to_string_lossy();
        let output = command
            .output()
            .unwrap_or_else(|e| panic!("cannot run `{}`: {}", name, e));
        if !output.status.success() {
            panic!(
                "`{}` failed ({}):\n{}",
                name,
                output.status,
                String::from_utf8_lossy(&output.stderr)
            );
        }
    }

    /// Files under `dir` with one of `extensions`, sorted so that builds are
    /// reproducible. Walks with an explicit stack.
    fn files_under(dir: &Path, recursive: bool, extensions: &[&str]) -> Vec<PathBuf> {
        let mut found = Vec::new();
        let mut pending = vec![dir.to_path_buf()];
        while let Some(dir) = pending.pop() {
            let entries = fs::read_dir(&dir)
                .unwrap_or_else(|e| panic!("cannot read {}: {}", dir.display(), e));
            for entry in entries {
                let path = entry
                    .unwrap_or_else(|e| panic!("cannot read {}: {}", dir.display(), e))
                    .path();
                // Follows symlinks: the packaged crate may reach its sources
                // through one.
                if path.is_dir() {
                    if recursive {
                        pending.push(path);
                    }
                } else if path
                    .extension()
                    .and_then(|e| e.to_str())
                    .map_or(false, |e| extensions.contains(&e))
                {
                    found.push(path);
                }
            }
        }
        found.sort();
        found
    }
}
