/* An LV2 plug-in's own words on its ports, as its description gives them. */
#include <gtest/gtest.h>

#include "sorrel/lv2_plugin.h"

using SORREL::LV2Plugin;

TEST (LV2PortDoc, APortsCommentIsItsDocumentationAndOthersHaveNone)
{
	LV2Plugin p ("urn:martenzeta:test:probe-synth", 48000);
	ASSERT_EQ (4u, p.port_count ());
	EXPECT_EQ ("How loud it plays", p.port_doc (3));
	EXPECT_EQ ("", p.port_doc (1));
	EXPECT_EQ ("", p.port_doc (99)) << "no such port";
	EXPECT_EQ ("", LV2Plugin ("urn:martenzeta:test:probe-named", 48000).port_doc (3));
}
