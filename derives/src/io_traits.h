/* The four I/O derives' C entry points. Each runs the engine's pipeline with its
 * own expansion step; see bridge.h for what the arguments and output mean. */
#ifndef IO_FORWARD_IO_TRAITS_H
#define IO_FORWARD_IO_TRAITS_H

#include "io_forward/bridge.h"

#ifdef __cplusplus
extern "C" {
#endif

void iofwd_derive_read(const iofwd_stream* input, iofwd_output* out);
void iofwd_derive_write(const iofwd_stream* input, iofwd_output* out);
void iofwd_derive_seek(const iofwd_stream* input, iofwd_output* out);
void iofwd_derive_buf_read(const iofwd_stream* input, iofwd_output* out);

#ifdef __cplusplus
}
#endif

#endif /* IO_FORWARD_IO_TRAITS_H */
