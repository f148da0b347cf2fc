#pragma once

// The build role: 1 in the student program, 0 in the teacher program. Fixed at link time; each
// program links exactly one of studentrole.cpp and teacherrole.cpp.
int isStudentApp();
