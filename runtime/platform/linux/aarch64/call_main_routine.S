// call_main_routine(routine): calls the routine with an empty frame link, so
// that the chain of frame records ends at the main routine's caller.
        .text
        .p2align 2
        .globl  call_main_routine
        .type   call_main_routine, %function
call_main_routine:
        .cfi_startproc
#if defined(__ARM_FEATURE_BTI_DEFAULT) && __ARM_FEATURE_BTI_DEFAULT
        hint    #34             // bti c: a target of calls through a pointer
#endif
#if defined(__ARM_FEATURE_PAC_DEFAULT) && __ARM_FEATURE_PAC_DEFAULT
        hint    #25             // paciasp: the return address signed
        .cfi_negate_ra_state
#endif
        stp     x29, x30, [sp, #-16]!
        .cfi_def_cfa_offset 16
        .cfi_offset x29, -16
        .cfi_offset x30, -8
        mov     x29, #0
        blr     x0
        ldp     x29, x30, [sp], #16
        .cfi_restore x30
        .cfi_restore x29
        .cfi_def_cfa_offset 0
#if defined(__ARM_FEATURE_PAC_DEFAULT) && __ARM_FEATURE_PAC_DEFAULT
        hint    #29             // autiasp
        .cfi_negate_ra_state
#endif
        ret
        .cfi_endproc
        .size   call_main_routine, .-call_main_routine
        .section .note.GNU-stack,"",%progbits

// Built with -mbranch-protection=standard, the compiler marks each object for
// branch target identification and return-address signing; the link keeps
// the marks only when every object has them, so this one says so too: a GNU
// property note, AARCH64_FEATURE_1_AND = BTI | PAC (the routine begins with
// bti c and signs its return address).
#if defined(__ARM_FEATURE_BTI_DEFAULT) && __ARM_FEATURE_BTI_DEFAULT && \
    defined(__ARM_FEATURE_PAC_DEFAULT) && __ARM_FEATURE_PAC_DEFAULT
        .section .note.gnu.property,"a"
        .p2align 3
        .long   4               // name size
        .long   16              // description size
        .long   5               // NT_GNU_PROPERTY_TYPE_0
        .asciz  "GNU"
        .long   0xc0000000      // GNU_PROPERTY_AARCH64_FEATURE_1_AND
        .long   4               // its data size
        .long   3               // BTI | PAC
        .p2align 3
#endif
