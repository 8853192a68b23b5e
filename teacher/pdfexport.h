#pragma once

#include "exercise/picturepath.h"
#include "teacher/classsummary.h"
#include "teacher/journalreader.h"
#include "teacher/pdfpages.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The report on a journal: the totals, the pupil table, the grades per level, each pupil's
// exercises and the lines the reader did not understand. A4 landscape, numbered pages.
// What the report says it is about.
struct ReportHeading
{
    QString journals; // the files read
    QString lessons;  // "Урок: 22.12.2026, 9:41–10:25"
};

bool writeReportPdf(const QString& path, const ReportHeading& heading, const JournalReport& report,
                    const ClassSummary& summary, QString& errorText,
                    const ExportProgress& progress = {});

// Which worksheets to print.
struct WorksheetChoice
{
    std::optional<Level> level; // every level when empty
    int variant = 0;            // 1 to kVariantCount; 0 for every variant
    // A page per variant, large, with its own name line: a sheet to hand to one pupil. Otherwise
    // a page per level holding all its variants.
    bool sheetPerVariant = false;
};

// The worksheets, without answers: circuit pictures beside truth tables whose output cells are
// left empty, under a line for the pupil's name. Pictures come from the installation folder,
// read as the trainer reads them; a picture that the trainer could not show leaves a framed gap
// on the sheet and its path in missingPictures.
bool writeWorksheetsPdf(const QString& path, const QString& installDir,
                        const WorksheetChoice& choice, QStringList& missingPictures,
                        QString& errorText, const ExportProgress& progress = {});

// The answer keys of every level and variant on one page, for the teacher alone.
bool writeAnswersPdf(const QString& path, QString& errorText);
