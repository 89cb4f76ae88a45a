/* The C ABI between a host's token streams and the engine.
 *
 * A host (the Rust proc-macro crate, a test front end) flattens its token
 * stream into an array of iofwd_token in pre-order plus one text buffer, calls
 * a derive function, and reads the result back in the same form. Spans are the
 * host's own handles: the engine copies them onto the tokens that copy input
 * tokens and puts 0 (the host's call site) on every token it creates.
 *
 * Ownership: the input belongs to the caller and is only read during the call.
 * The output belongs to the engine until iofwd_output_free. No function throws,
 * prints or keeps state between calls.
 */
#ifndef IO_FORWARD_BRIDGE_H
#define IO_FORWARD_BRIDGE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  IOFWD_GROUP = 0,
  IOFWD_IDENT = 1,
  IOFWD_PUNCT = 2,
  IOFWD_LITERAL = 3,
};

enum {
  IOFWD_PARENTHESIS = 0,
  IOFWD_BRACE = 1,
  IOFWD_BRACKET = 2,
  IOFWD_NONE = 3,
};

enum {
  IOFWD_ALONE = 0,
  IOFWD_JOINT = 1,
};

/* One entry of a flattened stream. A group is followed by its `size` content
 * entries. Identifiers (raw ones written with their "r#") and literals keep
 * their text in the stream's text buffer at [text_start, text_start + text_len). */
typedef struct iofwd_token {
  uint8_t kind;      /* IOFWD_GROUP ... IOFWD_LITERAL */
  uint8_t delimiter; /* groups */
  uint8_t spacing;   /* punctuation */
  uint8_t punct;     /* punctuation: the ASCII character */
  uint32_t span;     /* host span handle; 0 is the call site */
  uint32_t size;     /* groups: number of entries that belong to it */
  uint32_t text_start;
  uint32_t text_len;
} iofwd_token;

typedef struct iofwd_stream {
  const iofwd_token* tokens;
  size_t len;
  const char* text;
  size_t text_len;
} iofwd_stream;

/* The result of a derive: either a token stream or an abort message. */
typedef struct iofwd_output {
  iofwd_stream stream;       /* valid when abort_message is NULL */
  const char* abort_message; /* UTF-8, not NUL-terminated; NULL when the derive ran */
  size_t abort_message_len;
  void* internal; /* owned storage; released by iofwd_output_free */
} iofwd_output;

/* Runs a derive for a trait given as Rust text: `path` is the trait's path
 * ("::std::iter::Iterator"), `definition` a trait item listing what to forward,
 * `assoc_names` the supertrait associated types (may be NULL when n_assoc is 0).
 * Unfit input yields compile-error tokens; a malformed definition or input
 * array yields an abort message. Always fills `out`; never throws. */
void iofwd_derive_trait(const iofwd_stream* input, const char* path, size_t path_len,
                        const char* definition, size_t definition_len,
                        const char* const* assoc_names, const size_t* assoc_lens, size_t n_assoc,
                        iofwd_output* out);

/* Releases what `out` owns and resets it. Safe on a zeroed output. */
void iofwd_output_free(iofwd_output* out);

#ifdef __cplusplus
}
#endif

#endif /* IO_FORWARD_BRIDGE_H */
