#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The teacher's classes: who should be in a lesson, under which name. The journal knows a pupil
// only by the surname typed at sign-in; this list gives it a class and a first name.
struct ClassPupil
{
    QString className; // "8А"
    QString surname;
    QString firstName;
    bool operator==(const ClassPupil&) const = default;
    QString fullName() const; // "Макаров Иван"
};

// A surname as typed in the journal taken for a pupil of the list: kept so that the teacher
// decides a misspelling once.
struct SurnameMerge
{
    QString typed; // as the journal holds it
    ClassPupil pupil;
    bool operator==(const SurnameMerge&) const = default;
};

struct ClassList
{
    QList<ClassPupil> pupils; // in the order the teacher keeps them (the gradebook's order)
    QList<SurnameMerge> merges;

    QStringList classNames() const; // in the order they first appear
    int indexOf(const ClassPupil& pupil) const;
    QStringList fullNames(const QList<int>& indexes) const; // "Макаров Иван", ...
};

// A surname as the trainer's pupils may type it: case, ё and е, and spaces around do not count.
QString surnameKey(const QString& surname);

// The number of letters to change, add, remove or swap (two neighbours) to turn a into b.
int editDistance(QStringView a, QStringView b);

// What the list makes of a surname from the journal.
struct SurnameMatch
{
    enum class Kind
    {
        Listed,  // the surname (case and ё aside) of one or more pupils of the list
        Merged,  // the teacher took it for a pupil earlier
        Unknown, // on nobody's list
    };
    Kind kind = Kind::Unknown;
    QList<int> pupils;  // Listed, Merged: the pupils it can be (more than one: namesakes)
    QList<int> nearest; // Unknown: the list's pupils with the nearest surnames, nearest first
};

SurnameMatch matchSurname(const ClassList& list, const QString& typed);

// A spreadsheet's table saved as CSV: ';' (or ',' or a tab where a line has no ';'), quoted
// fields with doubled quotes, UTF-8 (with or without its mark), UTF-16 with its mark, or
// Windows-1251. Columns by a header row naming "Класс", "Фамилия" and "Имя"; without one, class,
// surname, first name in that order. A row without a class keeps the class of the row above,
// as a list typed class by class has it. False, with the reason, when no pupil could be read.
bool importClassCsv(const QByteArray& bytes, QList<ClassPupil>& pupils, QString& errorText);

// The list's own files: UTF-8 with a mark, ';', every field quoted, so a spreadsheet opens them
// too. The pupils with a header row; the merges as "typed;class;surname;first name".
QByteArray classListCsv(const QList<ClassPupil>& pupils);
QByteArray mergesCsv(const QList<SurnameMerge>& merges);
bool readMergesCsv(const QByteArray& bytes, QList<SurnameMerge>& merges, QString& errorText);

// Where the list is kept: the teacher's own folder first, then the installation's.
QString teacherClassListPath();
QStringList classListPaths(const QString& installDir);
QString mergesPathFor(const QString& classListPath); // "classes-merges.csv" beside it

// The first list that exists with its merges; an empty list when there is none. False, with the
// reason, when a file exists but cannot be read.
bool loadClassList(const QStringList& paths, ClassList& list, QString& errorText);
bool saveClassList(const QString& path, const ClassList& list, QString& errorText);
