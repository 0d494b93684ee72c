// Writes seed item files for the item-file fuzz target into a folder: every
// kind of collection and mail, and a few shapes that stress the parse.
#include "tests/support/OlmSampleXml.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace testsupport;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make-item-xml-seeds FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    int n = 0;
    const auto write = [&](const std::string& text) {
        std::ofstream(folder + "/seed-" + std::to_string(n++) + ".xml", std::ios::binary) << text;
    };
    SampleRandom random(11);
    for (int i = 0; i < 8; ++i) write(MailXml(MakeSampleMail(random, i, 1)));
    write(ContactsXml(MakeSampleContacts(random, 4)));
    write(GroupsXml(MakeSampleGroups(random, 3)));
    write(CalendarXml(MakeSampleEvents(random, 4)));
    write(NotesXml(MakeSampleNotes(random, 3)));
    write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a b='&#233;'><![CDATA[<x>]]><!-- <y> --><c>\xE9</c></a>");
    write("<r><a x='</a>'>&#x41;&#65;&amp;\xE6\x97\xA5<b/></a><?pi ?><!DOCTYPE d></r>");
    // Values of every kind, blank ones made of references among them.
    write("<!DOCTYPE dd><r a='x&amp;y' b=zz><!--cc--><b>&#32;&#32;&#9;</b><c>&#32; <![CDATA[ee]]></c>ff<?pi gg?>"
          "<d e=\"it's\"/></r><!--tail");
    // Marker bytes the target makes into children past a bound (see
    // WithChildrenPastABound there): one whole, one damaged, one after damage.
    write("<r><c>one</c><c>\x01<e a='1'/>\x02</c><c\x03/><c>four</c></r>");
    write("<r><c><n>x</n></n></c><c>three</c><c>\x01\x02</c></r><s>\x01</s>");
    write("<r><c>one</c><c>\x01</x>\x02</c></r>");
    return 0;
}
