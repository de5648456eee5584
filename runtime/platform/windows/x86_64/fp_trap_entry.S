# fp_trap_entry: where a floating-point trap continues. The exception handler
# has pushed a return address into the faulting routine, as if its faulting
# instruction had called this routine, which calls deliver_trap with the
# stack aligned. Its unwind data lets the system's unwinder, and so a C++
# exception thrown from the handler, pass through it into the faulting routine.
        .text
        .globl  fp_trap_entry
        .def    fp_trap_entry; .scl 2; .type 32; .endef
        .seh_proc fp_trap_entry
fp_trap_entry:
        pushq   %rbp
        .seh_pushreg %rbp
        movq    %rsp, %rbp
        .seh_setframe %rbp, 0
        .seh_endprologue
        andq    $-16, %rsp
        subq    $32, %rsp
        call    deliver_trap
        int3
        .seh_endproc
