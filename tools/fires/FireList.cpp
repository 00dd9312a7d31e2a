/*
 * Reads a whole fire source into memory in one pass, making each feature a record before the next
 * is read into the same `FireFeature`.
 */
#include "fires/FireList.h"

#include "fires/FireReader.h"

namespace firepoint::tools {

FireList readFires(const std::string& path) {
    FireReader reader(path);
    FireReader::RecordMaker maker(reader);
    FireList list;
    list.path = path;
    for (const FireColumn& column : reader.columns()) list.columns.push_back(column.name);
    FireFeature feature;
    while (reader.next(feature)) list.fires.push_back(maker.make(feature));
    return list;
}

}  // namespace firepoint::tools
