//! Empty: the forward tests live in `tests/`, each a crate that uses the
//! derive as a user's crate would.
