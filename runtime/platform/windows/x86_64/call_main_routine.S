# call_main_routine(routine): calls the routine (first argument, rcx) with an
# empty frame link, so that the chain of frame pointers ends at the main
# routine's caller. Windows x64: 32 bytes of shadow space, unwind data for
# the system's unwinder.
        .text
        .globl  call_main_routine
        .def    call_main_routine; .scl 2; .type 32; .endef
        .seh_proc call_main_routine
call_main_routine:
        pushq   %rbp
        .seh_pushreg %rbp
        subq    $32, %rsp
        .seh_stackalloc 32
        .seh_endprologue
        xorl    %ebp, %ebp
        call    *%rcx
        nop
        addq    $32, %rsp
        popq    %rbp
        ret
        .seh_endproc
