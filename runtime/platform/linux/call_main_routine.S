# call_main_routine(routine): calls the routine with an empty frame link, so
# that the chain of frame pointers ends at the main routine's caller.
        .text
        .globl  call_main_routine
        .type   call_main_routine, @function
call_main_routine:
        .cfi_startproc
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
