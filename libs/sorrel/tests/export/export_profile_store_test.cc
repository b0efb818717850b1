/*
 * Puts the profile store to work on a fresh folder under /tmp and checks both what it returns and
 * what it leaves on disk. Formats start as a short XML text, are changed through their setters,
 * saved, and loaded again, so a value has to survive the trip through a file; presets take the
 * same trip as bare XML nodes. The store is given a subfolder "export" that the tests never make
 * themselves: the first successful save brings it into being, and later steps write into it.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kiln/xml++.h"

#include "sorrel/export_profile_store.h"

using SORREL::ExportFormatBase;
using SORREL::ExportFormatSpecification;
using SORREL::ExportProfileStore;

namespace {

struct Folder {
	std::string path;
	Folder ()
	{
		// mkdtemp writes the unique name into the array itself, so the template cannot be a string
		// literal.
		char t[] = "/tmp/mz-export-store-XXXXXX";
		path = mkdtemp (t);
	}
	~Folder () { std::system (("rm -rf '" + path + "'").c_str ()); }
};

// Both texts go into the XML unescaped, so neither may hold a quotation mark, an ampersand or a
// less-than sign.
ExportFormatSpecification
named_format (std::string const& id, std::string const& name)
{
	XMLTree tree;
	tree.read_buffer ("<ExportFormatSpecification name=\"" + name + "\" id=\"" + id +
			  "\"><Encoding id=\"F_WAV\" type=\"T_Sndfile\" extension=\"wav\" name=\"WAV\"/>"
			  "</ExportFormatSpecification>");
	ExportFormatSpecification spec;
	// An ASSERT would not compile here, as it returns nothing from a function that has a value to
	// return.
	EXPECT_EQ (spec.set_state (*tree.root ()), 0) << spec.error ();
	return spec;
}

} // namespace

TEST (ExportProfileStore, FormatsAndPresetsComeBackByName)
{
	Folder f;
	ExportProfileStore store (f.path + "/export");
	ExportFormatSpecification b = named_format ("2b", "Broadcast");
	// The XML said F_WAV, so F_FLAC can come back only if the setter's value was saved.
	b.set_format_id (ExportFormatBase::F_FLAC);
	b.set_normalize_loudness (true);
	b.set_normalize_lufs (-18.f);
	b.set_command ("tag %f");
	ASSERT_TRUE (store.save_format (b)) << store.errors ();
	ASSERT_TRUE (store.save_format (named_format ("1a", "CD"))) << store.errors ();

	auto formats = store.load_formats ();
	ASSERT_EQ (formats.size (), 2u) << store.errors ();
	// By id "1a" would come before "2b", so the list is not in order of ids.
	EXPECT_EQ (formats[0]->name (), "Broadcast");
	EXPECT_EQ (formats[0]->format_id (), ExportFormatBase::F_FLAC);
	EXPECT_TRUE (formats[0]->normalize_loudness ());
	EXPECT_FLOAT_EQ (formats[0]->normalize_lufs (), -18.f);
	EXPECT_EQ (formats[0]->command (), "tag %f");
	EXPECT_EQ (formats[1]->name (), "CD");

	/* saved again under its id: replaced, not added */
	b.set_command ("");
	ASSERT_TRUE (store.save_format (b));
	formats = store.load_formats ();
	ASSERT_EQ (formats.size (), 2u);
	EXPECT_EQ (formats[0]->command (), "");
	ASSERT_TRUE (store.remove_format ("2b"));
	EXPECT_EQ (store.load_formats ().size (), 1u);

	XMLNode preset ("ExportPreset");
	preset.set_property ("id", "p-1");
	preset.set_property ("name", "Stems for mastering");
	preset.add_child ("Local")->set_property ("format", "1a");
	ASSERT_TRUE (store.save_preset (preset)) << store.errors ();
	auto presets = store.load_presets ();
	ASSERT_EQ (presets.size (), 1u);
	std::string name, fmt;
	presets[0]->get_property ("name", name);
	ASSERT_TRUE (presets[0]->child ("Local"));
	presets[0]->child ("Local")->get_property ("format", fmt);
	EXPECT_EQ (name, "Stems for mastering");
	EXPECT_EQ (fmt, "1a");
	EXPECT_TRUE (store.remove_preset ("p-1"));
	EXPECT_TRUE (store.load_presets ().empty ());
}

/* An id is never a path: one that would leave the folder, or name
 * anything but a file of its own, is refused and writes nothing. */
TEST (ExportProfileStore, AnIdThatIsNotPlainIsRefused)
{
	Folder f;
	ExportProfileStore store (f.path + "/export");
	for (char const* id : { "", "../escape", "a/b", "..", "x y", "a.format", "$(touch x)" }) {
		EXPECT_FALSE (store.save_format (named_format (id, "n"))) << id;
		EXPECT_FALSE (store.errors ().empty ()) << id;
		EXPECT_FALSE (store.remove_format (id)) << id;
	}
	struct stat st;
	// "../escape" taken from the export folder would end up here.
	EXPECT_NE (stat ((f.path + "/escape.format").c_str (), &st), 0);
	EXPECT_NE (stat ((f.path + "/export").c_str (), &st), 0) << "nothing was written";
}

/* A damaged file, a FIFO, a folder and a format the engine refuses are
 * each skipped with a message; the good ones still load. */
TEST (ExportProfileStore, BadFilesAreSkippedAndNamed)
{
	Folder f;
	const std::string dir = f.path + "/export";
	ExportProfileStore store (dir);
	// Has to come first: it makes the folder the streams below write into.
	ASSERT_TRUE (store.save_format (named_format ("good", "Good")));
	std::ofstream (dir + "/broken.format") << "<ExportFormatSpecification name=\"x\"";
	std::ofstream (dir + "/refused.format") << "<ExportFormatSpecification name=\"r\" id=\"refused\"/>";
	// A plain open for reading would wait here for a writer and hang the test.
	ASSERT_EQ (mkfifo ((dir + "/fifo.format").c_str (), 0644), 0);
	ASSERT_EQ (mkdir ((dir + "/folder.format").c_str (), 0755), 0);

	auto formats = store.load_formats ();
	ASSERT_EQ (formats.size (), 1u);
	EXPECT_EQ (formats[0]->name (), "Good");
	for (char const* bad : { "broken.format", "fifo.format", "folder.format", "refused" }) {
		EXPECT_NE (store.errors ().find (bad), std::string::npos) << bad << " in: " << store.errors ();
	}
}
