#pragma once

#include <QString>

// The read interface of a student row of the teacher lobby; the lesson-details record of a student
// implements it.
class StudentsInfoItemIf
{
public:
    virtual ~StudentsInfoItemIf() = default;

    virtual QString getName() const = 0;
    virtual QString getAge() const = 0;
    virtual QString getGrade() const = 0;
    virtual QString getUid() const = 0;
    virtual QString getGender() const = 0;
    virtual QString getHeadUrl() const = 0;
    virtual QString getSkype() const = 0;
    virtual QString getQQ() const = 0;
    virtual QString getIntention() const = 0;

protected:
    StudentsInfoItemIf() = default;
    StudentsInfoItemIf(const StudentsInfoItemIf&) = default;
    StudentsInfoItemIf& operator=(const StudentsInfoItemIf&) = default;
};
