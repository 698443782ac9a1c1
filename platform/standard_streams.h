#pragma once

namespace stowfold {

// Readies the standard streams of a program, first thing in main(), before
// it opens any file. A standard input, output or error that is closed gets
// the null device, so that no file of the program takes its place and
// receives log text meant for the stream. A write to a stream that nobody
// reads any more (a pipe into `head` that has had its lines, a closed pipe)
// fails instead of ending the program, so that a run reaches its end and
// its exit status stands.
void PrepareStandardStreams();

}  // namespace stowfold
