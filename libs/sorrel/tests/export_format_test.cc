/*
 * Checks how an export format specification is read from XML, asked through its getters and
 * written back. The tests mostly fill one document template, parse the text into a tree and pass
 * the root to set_state. The round-trip tests then feed the node from get_state to a second
 * specification, so a value has to survive both directions. Outcomes are told apart by number: 0
 * for a document that was taken, -1 for one the specification refused, -2 for text that gave no
 * tree.
 */
#include <string>

#include <gtest/gtest.h>

#include "kiln/enumwriter.h"
#include "kiln/xml++.h"

#include "sorrel/export_format_specification.h"

using SORREL::ExportFormatBase;
using SORREL::ExportFormatSpecification;

namespace {

/* The document the export tool builds, with its four variable values. */
std::string
tool_document (std::string const& rate, std::string const& fmt, std::string const& bwf, std::string const& norm,
	       std::string const& dither = "D_None", std::string const& trim = "false")
{
	// The values are pasted in without escaping, so a quote or ampersand in one of them would
	// change the document's structure. The last test searches this text for F_WAV, target="0" and
	// <Encoding and edits what it finds, so the spelling and order of these parts matter there
	// too.
	return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
	       "<ExportFormatSpecification name=\"UTIL-WAV-EXPORT\" id=\"b1280899-0459-4aef-9dc9-7e2277fa6d24\">"
	       "<Encoding id=\"F_WAV\" type=\"T_Sndfile\" extension=\"wav\" name=\"WAV\" has-sample-format=\"true\" "
	       "channel-limit=\"256\"/>"
	       "<SampleRate rate=\"" +
	       rate +
	       "\"/>"
	       "<SRCQuality quality=\"SRC_SincBest\"/>"
	       "<EncodingOptions>"
	       "<Option name=\"sample-format\" value=\"" +
	       fmt +
	       "\"/>"
	       "<Option name=\"dithering\" value=\"" +
	       dither +
	       "\"/>"
	       "<Option name=\"tag-metadata\" value=\"true\"/>"
	       "<Option name=\"tag-support\" value=\"false\"/>"
	       "<Option name=\"broadcast-info\" value=\"" +
	       bwf +
	       "\"/>"
	       "</EncodingOptions>"
	       "<Processing><Normalize enabled=\"" +
	       norm +
	       "\" target=\"0\"/>"
	       "<Silence><Start><Trim enabled=\"" +
	       trim +
	       "\"/><Add enabled=\"false\">"
	       "<Duration format=\"Timecode\" hours=\"0\" minutes=\"0\" seconds=\"0\" frames=\"0\"/></Add></Start>"
	       "<End><Trim enabled=\"false\"/><Add enabled=\"false\">"
	       "<Duration format=\"Timecode\" hours=\"0\" minutes=\"0\" seconds=\"0\" "
	       "frames=\"0\"/></Add></End></Silence>"
	       "</Processing></ExportFormatSpecification>";
}

// Returns -2 for text that is not XML, apart from the -1 of a refusal. A typing mistake in a test
// document therefore cannot pass for a refusal by set_state.
int
parse (ExportFormatSpecification& spec, std::string const& doc)
{
	XMLTree tree;
	if (!tree.read_buffer (doc) || !tree.root ()) {
		return -2;
	}
	return spec.set_state (*tree.root ());
}

} // namespace

TEST (ExportFormat, SampleFormatNamesRoundTripThroughTheRegistry)
{
	// The names are asked from the registry before this test has made a specification, so the
	// enums must be registered here first.
	ExportFormatBase::register_export_enums ();
	const ExportFormatBase::SampleFormat all[] = { ExportFormatBase::SF_16, ExportFormatBase::SF_24,
						       ExportFormatBase::SF_32, ExportFormatBase::SF_Float };
	for (auto f : all) {
		// The registry key is the typeid name, whose spelling depends on the compiler; it has to
		// come from the same expression and cannot be written out as a literal.
		std::string name =
			Kiln::EnumWriter::instance ().write (typeid (ExportFormatBase::SampleFormat).name (), (int) f);
		EXPECT_FALSE (name.empty ());
		ExportFormatSpecification spec;
		ASSERT_EQ (parse (spec, tool_document ("44100", name, "false", "false")), 0) << spec.error ();
		EXPECT_EQ (spec.sample_format (), f) << name;
	}
	// the numeric values are libsndfile's subtype codes
	EXPECT_EQ ((int) ExportFormatBase::SF_16, 2);
	EXPECT_EQ ((int) ExportFormatBase::SF_24, 3);
	EXPECT_EQ ((int) ExportFormatBase::SF_32, 4);
	// The step from 4 to 6 is right: libsndfile uses 5 for unsigned 8-bit PCM.
	EXPECT_EQ ((int) ExportFormatBase::SF_Float, 6);
}

TEST (ExportFormat, ReadsTheToolsDocument)
{
	ExportFormatSpecification spec;
	ASSERT_EQ (parse (spec, tool_document ("96000", "SF_24", "true", "true")), 0) << spec.error ();
	EXPECT_EQ (spec.name (), "UTIL-WAV-EXPORT");
	EXPECT_EQ (spec.id (), "b1280899-0459-4aef-9dc9-7e2277fa6d24");
	EXPECT_EQ (spec.extension (), "wav");
	EXPECT_EQ (spec.format_id (), ExportFormatBase::F_WAV);
	EXPECT_EQ (spec.type (), ExportFormatBase::T_Sndfile);
	EXPECT_EQ (spec.sample_rate (), 96000u);
	EXPECT_EQ (spec.src_quality (), ExportFormatBase::SRC_SincBest);
	EXPECT_EQ (spec.sample_format (), ExportFormatBase::SF_24);
	EXPECT_TRUE (spec.has_broadcast_info ());
	EXPECT_TRUE (spec.normalize ());
	EXPECT_FLOAT_EQ (spec.normalize_dbfs (), 0.f);
	EXPECT_EQ (spec.channel_limit (), 256u);

	// The same object is read into again. Broadcast info and normalising were true after the first
	// document, so finding them false below shows that a second read replaces the earlier values
	// and does not merge with them.
	ASSERT_EQ (parse (spec, tool_document ("0", "SF_16", "false", "false")), 0);
	EXPECT_EQ (spec.sample_rate (), 0u) << "0 stands for the session's rate";
	EXPECT_FALSE (spec.has_broadcast_info ());
	EXPECT_FALSE (spec.normalize ());

	// get_state writes what set_state reads back
	XMLNode& state = spec.get_state ();
	ExportFormatSpecification copy;
	EXPECT_EQ (copy.set_state (state), 0) << copy.error ();
	// The caller owns the node that get_state returns. It must live until set_state has read it;
	// the comparisons after this line rely on the copy having its own values.
	delete &state;
	EXPECT_EQ (copy.sample_format (), spec.sample_format ());
	EXPECT_EQ (copy.name (), spec.name ());
}

/* The analyse flag is kept with the format; a document without it asks
 * for no analysis. */
TEST (ExportFormat, TheAnalyseFlagIsKept)
{
	ExportFormatSpecification spec;
	ASSERT_EQ (parse (spec, tool_document ("48000", "SF_16", "false", "false")), 0);
	EXPECT_FALSE (spec.analyse ());
	// True is the telling value here, since false is also what a document without the flag gives.
	spec.set_analyse (true);
	XMLNode& state = spec.get_state ();
	ExportFormatSpecification copy;
	EXPECT_EQ (copy.set_state (state), 0) << copy.error ();
	delete &state;
	EXPECT_TRUE (copy.analyse ());
}

TEST (ExportFormat, RefusesWhatItCannotWriteAndKeepsItsSettings)
{
	struct Case {
		std::string doc;
		char const* why;
	};
	const Case cases[] = {
		{ tool_document ("48000", "", "false", "false"), "sample format not registered" },
		{ tool_document ("48000", "SF_Bogus", "false", "false"), "unknown sample format" },
		{ tool_document ("-1", "SF_16", "false", "false"), "negative rate" },
		{ tool_document ("48000", "SF_16", "false", "false", "D_Tri"), "dithering is not done" },
		{ tool_document ("48000", "SF_16", "false", "false", "D_None", "true"), "trimming is not done" },
		{ "<ExportFormatSpecification name=\"x\"/>", "no encoding" },
		{ "<Something/>", "not a format" },
	};
	for (auto const& c : cases) {
		ExportFormatSpecification spec;
		// Begins with settings that differ from those in the refused documents. The D_Tri case,
		// for example, carries a valid 48000 and SF_16 and is wrong just in its dithering; if
		// values were stored while reading, the rate would come back as 48000 and not 44100.
		ASSERT_EQ (parse (spec, tool_document ("44100", "SF_32", "true", "false")), 0);
		EXPECT_EQ (parse (spec, c.doc), -1) << c.why;
		EXPECT_FALSE (spec.error ().empty ()) << c.why;
		EXPECT_EQ (spec.sample_rate (), 44100u) << c.why;
		EXPECT_EQ (spec.sample_format (), ExportFormatBase::SF_32) << c.why;
		EXPECT_TRUE (spec.has_broadcast_info ()) << c.why;
	}
}

/* The other file types, loudness normalising and the post-export command
 * are read and written back. */
TEST (ExportFormat, FileTypesLoudnessAndCommandRoundTrip)
{
	struct Case {
		char const* id;
		ExportFormatBase::FormatId want;
	};
	const Case cases[] = { { "F_AIFF", ExportFormatBase::F_AIFF },
			       { "F_FLAC", ExportFormatBase::F_FLAC },
			       { "F_Ogg", ExportFormatBase::F_Ogg },
			       { "F_MP3", ExportFormatBase::F_MP3 } };
	for (auto const& c : cases) {
		std::string doc = tool_document ("48000", "SF_24", "false", "true");
		// F_WAV is five characters long and first occurs as the encoding's id; the WAV in the
		// document's name has no F_ before it. Type, extension and name attributes stay those of
		// the WAV template, so the format id has to follow from the id attribute.
		doc.replace (doc.find ("F_WAV"), 5, c.id);
		doc.replace (doc.find ("target=\"0\""), 10,
			     "target=\"-2\" loudness=\"true\" lufs=\"-16.5\" dbtp=\"-1.5\"");
		// A length of 0 inserts without removing. The first match is the Encoding element, because
		// EncodingOptions comes later in the text. The &quot; entities become plain quotes in the
		// parsed command.
		doc.replace (doc.find ("<Encoding"), 0, "<Command value=\"tag '%f' --as &quot;x y&quot;\"/>");
		ExportFormatSpecification spec;
		ASSERT_EQ (parse (spec, doc), 0) << c.id << ": " << spec.error ();
		EXPECT_EQ (spec.format_id (), c.want);
		EXPECT_TRUE (spec.normalize_loudness ());
		EXPECT_FLOAT_EQ (spec.normalize_lufs (), -16.5f);
		EXPECT_FLOAT_EQ (spec.normalize_dbtp (), -1.5f);
		EXPECT_FLOAT_EQ (spec.normalize_dbfs (), -2.f);
		EXPECT_EQ (spec.command (), "tag '%f' --as \"x y\"");

		XMLNode& state = spec.get_state ();
		// The state is handed over as nodes and not as text, so the escaping of the command is
		// tried by the parse above and not by this second read.
		ExportFormatSpecification copy;
		EXPECT_EQ (copy.set_state (state), 0) << copy.error ();
		delete &state;
		EXPECT_EQ (copy.format_id (), c.want);
		EXPECT_EQ (copy.normalize_loudness (), true);
		EXPECT_FLOAT_EQ (copy.normalize_lufs (), -16.5f);
		EXPECT_FLOAT_EQ (copy.normalize_dbtp (), -1.5f);
		EXPECT_EQ (copy.command (), spec.command ());
	}

	ExportFormatSpecification spec;
	// No document is read here: setting the format id alone must bring the matching extension.
	spec.set_format_id (ExportFormatBase::F_FLAC);
	EXPECT_EQ (spec.extension (), "flac");
	spec.set_format_id (ExportFormatBase::F_Ogg);
	EXPECT_EQ (spec.extension (), "ogg");
}
