// The records the save images hold besides the controller's own, as their owners hand them in:
// the option and progress data of "save.dat" and the records of "save-vrim.dat". Those owners
// sit above the save data, so the owner side installs a source before the controller is
// initialised. A tag no record is handed in for keeps its bytes as stored (`KeptRecord`), so a
// save made before a record's full form exists loses nothing of it.
#pragma once

#include <vector>

namespace Prelk::Game {

class SerialObject;

struct SaveRecords {
    SerialObject* option = nullptr;    // "OPT" of "save.dat"
    SerialObject* progress = nullptr;  // "PGR" of "save.dat"
    // The records of "save-vrim.dat" in the order they register (the first under a tag wins):
    // the option data's account, controller-setting and voice-setting records, three progress
    // records, four of the arcade extension information, a further progress record, the
    // option data's sound setting, a last arcade extension and a last progress record.
    std::vector<SerialObject*> second;
};

class SaveRecordSource {
public:
    virtual ~SaveRecordSource() = default;
    // Fills in the records there are; null and missing ones stay kept.
    virtual void GetRecords(SaveRecords* records) = 0;
};

// Null: no source, every record kept.
void SetSaveRecordSource(SaveRecordSource* source);
SaveRecordSource* GetSaveRecordSource();

}  // namespace Prelk::Game
