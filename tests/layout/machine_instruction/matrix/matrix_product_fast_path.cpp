// A machine instruction in matrix/ beside the product kernels, in a file whose
// name is no kernel's, written with the compiler's own keywords: the layout
// check must refuse it.
void order_the_stores()
{
    __asm__ __volatile__("" ::: "memory");
}
