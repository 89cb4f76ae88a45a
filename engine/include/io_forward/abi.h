/* The C ABI between a host's token streams and the io-forward engine.
 *
 * A host (the Rust proc-macro crate, a C++ tool or test) flattens its token
 * stream into an array of iofwd_token in pre-order, calls a derive, and reads
 * the result back in the same form. The same struct is the engine's own token
 * and the form of its compile-time tables, so nothing is converted on the way.
 *
 * Ownership: the input array and every text it points to belong to the
 * caller and must stay valid until the output is freed, since output tokens
 * that copy input tokens point at the same text. The output belongs to the
 * engine until iofwd_output_free. No function throws, prints, reads the
 * environment or keeps state between calls.
 *
 * This header is the one table of the ABI: the C++ engine uses these enums
 * and structs directly, and tools/abi-gen writes the Rust crate's constants,
 * its mirrors of the structs and its declarations of the functions from this
 * file (and the derives' numbers from derives.def) at development time; the
 * crate's build script checks, by a hash of both files, that what it ships
 * was written from these, so the two sides cannot drift apart.
 */
#ifndef IO_FORWARD_ABI_H
#define IO_FORWARD_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Bumped whenever a struct, a constant or an entry point below changes. The
 * Rust side checks it on every derive, so a stale archive is a clear panic
 * instead of undefined behaviour. */
#define IOFWD_ABI_VERSION 8

typedef enum iofwd_kind {
  IOFWD_GROUP = 0,
  IOFWD_IDENT = 1,
  IOFWD_PUNCT = 2,
  IOFWD_LITERAL = 3,
  /* Output only: a marker before a run of whole trees that the output holds
   * more than once, such as the part of a `match` arm that every variant
   * shares. Like a group it is followed by the `size` entries of its
   * contents, but it adds no tree: a host that ignores the marker and reads
   * on gets the same stream. `source` is 0 on a run's first occurrence and
   * k on a repeat of the k-th first occurrence in the output (counting from
   * 1), whose entries the repeat's equal one for one; so a host may build a
   * run once and reuse it. A run never holds a run. */
  IOFWD_RUN = 4
} iofwd_kind;

typedef enum iofwd_delimiter {
  IOFWD_PARENTHESIS = 0,
  IOFWD_BRACE = 1,
  IOFWD_BRACKET = 2,
  IOFWD_NONE = 3 /* the invisible group of a macro fragment such as `$t:ty` */
} iofwd_delimiter;

typedef enum iofwd_spacing {
  IOFWD_ALONE = 0,
  IOFWD_JOINT = 1 /* glued to the punctuation that follows: the first `:` of `::` */
} iofwd_spacing;

/* Every character a punctuation token may hold, and no other: the compiler's
 * own set. `'` is the first half of a lifetime. */
#define IOFWD_PUNCT_CHARS "=<>!~+-*/%^&|@.,;:#$?'"

/* Set in an output token's span handle: the location of the handle without
 * this bit, with names resolved at the call site, as the engine's own tokens
 * are. For a path the engine writes into an import from one the user gave,
 * whose first segment must be read as the call site's edition reads it while
 * an error still points at what the user wrote. Never set in the input. */
#define IOFWD_SPAN_NAMES_AT_CALL_SITE 0x80000000u

/* One entry of a flattened stream. A group is followed by the `size` entries
 * of its contents, so a stream of trees is one flat array. */
typedef struct iofwd_token {
  /* Identifiers (a raw one with its "r#") and literals, exactly as written:
   * `text_len` bytes of UTF-8, not NUL-terminated. NULL for other kinds. */
  const char* text;
  uint32_t text_len;
  /* The host's span handle. 0 is the call site, which every token that the
   * engine creates carries; see also IOFWD_SPAN_NAMES_AT_CALL_SITE. */
  uint32_t span;
  /* Groups and runs: the number of entries after this one that belong to
   * it. 0 for every other kind. */
  uint32_t size;
  /* Output only: 1 + the index of the input entry that this entry copies
   * unchanged (for a group: the group with all its contents), or 0 for an
   * entry the engine made; for a run, see IOFWD_RUN. Ignored in the input. */
  uint32_t source;
  uint8_t kind;      /* iofwd_kind */
  uint8_t delimiter; /* groups: iofwd_delimiter */
  uint8_t spacing;   /* punctuation: iofwd_spacing */
  uint8_t punct;     /* punctuation: the ASCII character */
} iofwd_token;

/* The result of a derive: tokens, or the message of an abort (a fault of the
 * engine or of its caller that no user input can cause). */
typedef struct iofwd_output {
  const iofwd_token* tokens; /* valid when abort_message is NULL */
  size_t len;
  const char* abort_message; /* UTF-8, not NUL-terminated; NULL when the derive ran */
  size_t abort_message_len;
  void* internal; /* what the output owns; released by iofwd_output_free */
} iofwd_output;

/* IOFWD_ABI_VERSION as the library was compiled. */
uint32_t iofwd_abi_version(void);

/* The derives, numbered in the order of io_forward/derives.def:
 * IOFWD_DERIVE_READ, IOFWD_DERIVE_WRITE, ... IOFWD_DERIVE_FUTURES_ASYNC_SEEK. */
typedef enum iofwd_derive_id {
#define IOFWD_DERIVE(id, ...) IOFWD_DERIVE_##id,
#include "io_forward/derives.def"
#undef IOFWD_DERIVE
  IOFWD_DERIVE_COUNT
} iofwd_derive_id;

/* Runs the derive `which` (an iofwd_derive_id): parses `tokens[0..len)` as
 * one enum and writes the impl of the derive's trait, or the compile error
 * for an enum that does not fit. Always fills `out`; a malformed input array
 * or an unknown `which` is an abort.
 *
 * The std derives implement `::std::io::Read`, ... The async ones implement
 * tokio 1's `tokio::io::{AsyncRead, AsyncWrite, AsyncBufRead, AsyncSeek}`
 * and futures-io 0.3's `futures_io::{…}`; their pinned methods unpin the
 * enum and pin the wrapped value again, so every wrapped type must be
 * `Unpin`; on an enum marked by iofwd_attribute_pinned
 * (`#[io_forward::pinned]`) they call its projection instead. The enum's
 * `#[io_forward(tokio = "path")]` and
 * `#[io_forward(futures_io = "path")]` name the crates' paths; a malformed
 * one is a compile error. */
void iofwd_derive(uint32_t which, const iofwd_token* tokens, size_t len, iofwd_output* out);

/* The attribute `#[io_forward::pinned]`: `tokens[0..args_len)` are its
 * arguments (it takes none) and `tokens[args_len..len)` the item it stands
 * on, one flattened array, so that span handles and copies' sources count
 * through both. Writes the enum again, marked for the async derives, with
 * the projection of a pinned enum to its active variant's value and the
 * impls that make it sound; for input it cannot take, the item unchanged and
 * a compile error. An `args_len` that does not end on a whole tree of the
 * array is an abort. */
void iofwd_attribute_pinned(const iofwd_token* tokens, size_t args_len, size_t len,
                            iofwd_output* out);

/* Runs a derive for a trait given as Rust text, for front ends with traits of
 * their own: `path` is the trait's path ("::core::iter::Iterator"),
 * `definition` a trait item listing what to forward, `assoc_names` the first
 * supertrait's associated types (may be NULL when n_assoc is 0). Unfit input
 * yields compile-error tokens; a definition that cannot be forwarded aborts.
 * Only in builds that include the engine's text tools. */
void iofwd_derive_trait(const iofwd_token* tokens, size_t len, const char* path, size_t path_len,
                        const char* definition, size_t definition_len,
                        const char* const* assoc_names, const size_t* assoc_lens, size_t n_assoc,
                        iofwd_output* out);

/* Trait forwarding, only in builds with the crate's `forward` feature
 * (engine/forward). The attribute `#[io_forward::forwardable]`, laid out as
 * for iofwd_attribute_pinned: its arguments (`remote = path`, or none) and
 * the trait item. Writes the trait again (unless remote) and the hidden
 * macro that carries its definition; for a trait it cannot forward, the
 * item and a compile error at the offending syntax. */
void iofwd_attribute_forwardable(const iofwd_token* tokens, size_t args_len, size_t len,
                                 iofwd_output* out);

/* The derive `Forward`: for each trait its `#[forward(…)]` names, a call of
 * that trait's macro with the enum; compile errors for unfit input. */
void iofwd_derive_forward(const iofwd_token* tokens, size_t len, iofwd_output* out);

/* The hidden macro `__forward` that a trait's macro calls: the trait's
 * definition, its remote path, the path the enum's crate names it by, and
 * the enum, from which it writes the impl; compile errors for unfit input,
 * an abort for input no trait's macro writes. Called instead with the input
 * of the derive's call, `(crate path) (trait path) …`, where the trait has
 * no macro, it writes the error that says how to make the trait forwardable. */
void iofwd_forward(const iofwd_token* tokens, size_t len, iofwd_output* out);

/* Releases what `out` owns and zeroes it. Safe on a zeroed output. */
void iofwd_output_free(iofwd_output* out);

#ifdef __cplusplus
}
#endif

#endif /* IO_FORWARD_ABI_H */
