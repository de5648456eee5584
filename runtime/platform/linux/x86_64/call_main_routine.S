# call_main_routine(routine): calls the routine with an empty frame link, so
# that the chain of frame pointers ends at the main routine's caller.
        .text
        .globl  call_main_routine
        .type   call_main_routine, @function
call_main_routine:
        .cfi_startproc
#ifdef __CET__
        endbr64
#endif
        pushq   %rbp
        .cfi_def_cfa_offset 16
        .cfi_offset %rbp, -16
        xorl    %ebp, %ebp
        call    *%rdi
        popq    %rbp
        .cfi_def_cfa_offset 8
        ret
        .cfi_endproc
        .size   call_main_routine, .-call_main_routine
        .section .note.GNU-stack,"",@progbits

# Built with -fcf-protection, the compiler defines __CET__ and marks each
# object for indirect-branch tracking and the shadow stack; the link keeps
# the marks only when every object has them, so this one says so too: a
# GNU property note, X86_FEATURE_1_AND = IBT | SHSTK (the routine begins
# with endbr64 and returns only to its caller).
#ifdef __CET__
        .section .note.gnu.property,"a"
        .p2align 3
        .long   4               # name size
        .long   16              # description size
        .long   5               # NT_GNU_PROPERTY_TYPE_0
        .asciz  "GNU"
        .long   0xc0000002      # GNU_PROPERTY_X86_FEATURE_1_AND
        .long   4               # its data size
        .long   3               # IBT | SHSTK
        .p2align 3
#endif
