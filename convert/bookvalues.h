#pragma once
// Values of log book rows and pages as the pages show them.

#include <QString>

#include <cstdint>

// A latitude or longitude as whole degrees, whole minutes and thousandths of
// a minute, without its sign. Counted in integers: in binary floating point
// about one position in a thousand would lose a thousandth (10.00005 degrees
// is stored as 10.0000499...).
struct DegreesMinutes {
    int degrees = 0;
    int minutes = 0;
    int thousandths = 0;
};
DegreesMinutes splitDegrees(double value);

// "GMT", then the signed offset: "+05:30", "-01:30", "-00:30", "+02"; "GMT"
// alone for 0.
QString timezoneText(int minutes);

// An audio note: file number, length as minutes and seconds, " F" when finished.
QString audioNoteText(uint32_t file, uint16_t info);

// The first and last of the notes collected since the previous row followed
// by the window's own notes, leaving out the first collected note when the
// window's last note is the same file (the note was still being recorded).
struct AudioNotes {
    int count = 0;
    uint32_t firstFile = 0, lastFile = 0;
    uint16_t firstInfo = 0, lastInfo = 0;
};
AudioNotes rowAudioNotes(int pendingCount, const uint32_t *pendingFiles, const uint16_t *pendingInfos,
                         int windowCount, const uint32_t *windowFiles, const uint16_t *windowInfos);

// "%02i:%02i" of whole minutes as hours and minutes; a negative time (files
// overlapping, a counter reset) shows as "00:00".
QString hoursMinutesText(int minutes);
