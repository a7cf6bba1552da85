#pragma once
// The tests' own writer of GSI's 基盤地図情報 DEM files (JPGIS GML, as the download service gives
// them) and of ZIP archives of them, written from the format's description, apart from the reader.

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <cpl_vsi.h>

namespace kestal::tools::testing {

struct DemFixture {
    std::string mesh = "53380500";
    std::string kind = "5mメッシュ（標高）";
    double south = 0, west = 0, north = 0, east = 0; // the envelope, degrees
    int columns = 0, rows = 0;                       // the grid: low 0 0, high columns-1 rows-1
    int startX = 0, startY = 0;                      // the start point of the tuples
    std::vector<std::string> tuples;                 // "地表面,12.34" ...
    std::string order = "+x-y";
};

inline std::string Degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", value);
    return text;
}

// The file's text, laid out as GSI writes it: the envelope and the grid, the tuple list, then the
// coverage function with the sequence rule and the start point.
inline std::string DemXml(const DemFixture& f) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<Dataset xsi:schemaLocation=\"http://fgd.gsi.go.jp/spec/2008/FGD_GMLSchema FGD_GMLSchema.xsd\" "
        "xmlns:gml=\"http://www.opengis.net/gml/3.2\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns=\"http://fgd.gsi.go.jp/spec/2008/FGD_GMLSchema\" "
        "gml:id=\"Dataset1\">\n"
        "<description>基盤地図情報メタデータ ID=fmdid:15-3101</description>\n"
        "<DEM gml:id=\"DEM001\">\n"
        "<fid>fgoid:10-00100-15-60101-" +
        f.mesh +
        "</fid>\n"
        "<lfSpanFr gml:id=\"DEM001-1\"><gml:timePosition>2016-10-01</gml:timePosition></lfSpanFr>\n"
        "<devDate gml:id=\"DEM001-2\"><gml:timePosition>2016-10-01</gml:timePosition></devDate>\n"
        "<orgGILvl>0</orgGILvl>\n<orgMDId>H23H0202</orgMDId>\n"
        "<type>" +
        f.kind + "</type>\n<mesh>" + f.mesh +
        "</mesh>\n"
        "<coverage gml:id=\"DEM001-3\">\n<gml:boundedBy>\n<gml:Envelope srsName=\"fguuid:jgd2011.bl\">\n"
        "<gml:lowerCorner>" +
        Degrees(f.south) + " " + Degrees(f.west) +
        "</gml:lowerCorner>\n"
        "<gml:upperCorner>" +
        Degrees(f.north) + " " + Degrees(f.east) +
        "</gml:upperCorner>\n"
        "</gml:Envelope>\n</gml:boundedBy>\n"
        "<gml:gridDomain>\n<gml:Grid gml:id=\"DEM001-4\" dimension=\"2\">\n<gml:limits>\n<gml:GridEnvelope>\n"
        "<gml:low>0 0</gml:low>\n"
        "<gml:high>" +
        std::to_string(f.columns - 1) + " " + std::to_string(f.rows - 1) +
        "</gml:high>\n"
        "</gml:GridEnvelope>\n</gml:limits>\n<gml:axisLabels>x y</gml:axisLabels>\n</gml:Grid>\n</gml:gridDomain>\n"
        "<gml:rangeSet>\n<gml:DataBlock>\n"
        "<gml:rangeParameters><QuantityList uom=\"DEM構成点\"></QuantityList></gml:rangeParameters>\n"
        "<gml:tupleList>\n";
    for (const std::string& tuple : f.tuples) text += tuple + "\n";
    text += "</gml:tupleList>\n</gml:DataBlock>\n</gml:rangeSet>\n"
            "<gml:coverageFunction>\n<gml:GridFunction>\n"
            "<gml:sequenceRule order=\"" +
            f.order +
            "\">Linear</gml:sequenceRule>\n"
            "<gml:startPoint>" +
            std::to_string(f.startX) + " " + std::to_string(f.startY) +
            "</gml:startPoint>\n"
            "</gml:GridFunction>\n</gml:coverageFunction>\n</coverage>\n</DEM>\n</Dataset>\n";
    return text;
}

inline std::string WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A ZIP archive of the members (name, bytes), written through GDAL's ZIP writer.
inline std::string WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
    for (const auto& [name, bytes] : members) {
        VSILFILE* out = VSIFOpenL(("/vsizip/" + path + "/" + name).c_str(), "wb");
        if (out == nullptr) return {};
        const bool written = VSIFWriteL(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (VSIFCloseL(out) != 0 || !written) return {};
    }
    return path;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace kestal::tools::testing
