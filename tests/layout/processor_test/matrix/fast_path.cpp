// A part of a program that picks its code by the processor.
#if defined(__x86_64__)
int fast_path = 1;
#endif
