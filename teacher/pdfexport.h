#pragma once

#include "exercise/picturepath.h"
#include "teacher/classsummary.h"
#include "teacher/journalreader.h"

#include <QString>
#include <QStringList>

// The report on a journal: the totals, the pupil table, the grades per level, each pupil's
// exercises and the lines the reader did not understand. A4 landscape.
bool writeReportPdf(const QString& path, const QString& journalPath, const JournalReport& report,
                    const ClassSummary& summary, QString& errorText);

// The worksheets: one A4 page per level with every variant's circuit picture beside its truth
// table, the output cells left empty, then one page with the answer keys. Pictures come from the
// installation folder, read as the trainer reads them; a picture that the trainer could not show
// leaves a framed gap on the sheet and its path in missingPictures.
bool writeWorksheetsPdf(const QString& path, const QString& installDir,
                        QStringList& missingPictures, QString& errorText);
