// The linear step of the coupled-component solve: Gaussian elimination in place, rows
// exchanged only against a zero pivot. The solver's own operations for components are
// declared with it in equation_network.h.
#pragma once

namespace vorne {

// Solves rows * x = b for n rows (row pointers, swapped as pivots demand; rows and b are
// overwritten). 0; -2 when a column has no non-zero pivot, x then not written.
int SolveLinearSystem(double** rows, double* b, double* x, int n);

}  // namespace vorne
