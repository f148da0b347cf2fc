#include "role/buildrole.h"

// The teacher program: this object is linked into norvale-teacher only.
int isStudentApp()
{
    return 0;
}
