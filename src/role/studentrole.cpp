#include "role/buildrole.h"

// The student program: this object is linked into norvale-student only.
int isStudentApp()
{
    return 1;
}
