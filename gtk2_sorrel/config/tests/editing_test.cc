/* The editing enumerations' names: the mouse mode's own table and
 * conversion, and the registered names that saved state reads back. */
#include <gtest/gtest.h>

#include "kiln/enumwriter.h"

#include "app/gtk_sorrel_enums.h"
#include "config/editing.h"

using namespace Editing;

// The lookup takes the exact name only: a different case or a trailing space counts as unknown,
// and an unknown or empty name gives MouseObject, so a caller cannot tell failure from that mode.
TEST (EditingNames, MouseModesByName)
{
	struct {
		char const* name;
		MouseMode want;
	} const cases[] = {
		{ "MouseObject", MouseObject },     { "MouseRange", MouseRange },
		{ "MouseCut", MouseCut },           { "MouseTimeFX", MouseTimeFX },
		{ "MouseAudition", MouseAudition }, { "MouseDraw", MouseDraw },
		{ "MouseContent", MouseContent },   { "mouserange", MouseObject },
		{ "MouseRange ", MouseObject },     { "", MouseObject },
	};
	for (auto const& t : cases) {
		EXPECT_EQ (t.want, str2mousemode (t.name)) << '"' << t.name << '"';
	}
	// The enumeration values double as indexes into the table, so a new mode needs its name at the
	// same position.
	for (int v = MouseObject; v <= MouseContent; ++v) {
		EXPECT_EQ (v, str2mousemode (mousemodestrs[v])) << "the table names mode " << v;
	}
	// The modes run from 0 to 6, which puts the terminator at index 7.
	EXPECT_EQ (nullptr, mousemodestrs[7]) << "ended by a null entry";
}

TEST (EditingNames, SavedStateReadsRegisteredNamesBack)
{
	// The names must be registered before the first read, which looks them up under the type's
	// typeid name.
	setup_gtk_sorrel_enums ();
	Kiln::EnumWriter& w = Kiln::EnumWriter::instance ();
	EXPECT_EQ (8, w.read (typeid (GridType).name (), "GridTypeBeatDiv3")) << "a triplet division, not 3";
	EXPECT_EQ (20, w.read (typeid (GridType).name (), "GridTypeCDFrame"));
	EXPECT_EQ (3, w.read (typeid (ZoomFocus).name (), "ZoomFocusPlayhead"));
	EXPECT_EQ (2, w.read (typeid (SnapMode).name (), "SnapMagnetic"));
	EXPECT_EQ (6, w.read (typeid (MouseMode).name (), "MouseContent"));
}
