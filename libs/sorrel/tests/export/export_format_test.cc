/*
 * Checks that an export profile survives the trip through XML and that a bad document is refused
 * whole. Documents are built as text, read by parse into a specification and checked through its
 * getters; the round trips then hand the node from get_state to set_state on a second
 * specification and compare the two. That node belongs to the caller, who deletes it after
 * reading. Enum names go through a registry, which the first test fills before it asks for a name.
 */
#include <string>

#include <gtest/gtest.h>

#include "kiln/enumwriter.h"
#include "kiln/xml++.h"

#include "sorrel/any_time.h"
#include "sorrel/export_format_specification.h"

using SORREL::ExportFormatBase;
using SORREL::ExportFormatSpecification;

namespace {

/* The document the export tool builds, with its four variable values. */
std::string
tool_document (std::string const& rate, std::string const& fmt, std::string const& bwf, std::string const& norm,
	       std::string const& dither = "D_None", std::string const& trim = "false")
{
	// Values are pasted between the quotes unescaped, so they must already be fit for an XML
	// attribute. Other tests search this text for exact fragments, such as F_WAV or the target
	// attribute, so a change of spelling or order here also changes what they replace.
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

/* the document with its first `what` replaced */
std::string
with (std::string doc, std::string const& what, std::string const& by)
{
	// Only the first match is changed. A miss is reported and the document comes back as it was,
	// since replace throws when its position is npos.
	const size_t at = doc.find (what);
	EXPECT_NE (at, std::string::npos) << what;
	return at == std::string::npos ? doc : doc.replace (at, what.size (), by);
}

int
parse (ExportFormatSpecification& spec, std::string const& doc)
{
	XMLTree tree;
	if (!tree.read_buffer (doc) || !tree.root ()) {
		// Kept apart from the -1 that set_state gives for a refused profile, so a test expecting
		// -1 cannot be satisfied by text that was not XML at all.
		return -2;
	}
	return spec.set_state (*tree.root ());
}

} // namespace

TEST (ExportFormat, SampleFormatNamesRoundTripThroughTheRegistry)
{
	ExportFormatBase::register_export_enums ();
	const ExportFormatBase::SampleFormat all[] = { ExportFormatBase::SF_16, ExportFormatBase::SF_24,
						       ExportFormatBase::SF_32, ExportFormatBase::SF_Float };
	for (auto f : all) {
		// The registry is keyed by the enum's typeid name, and the value is passed as an int.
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

	// Read into the same specification: broadcast info and normalising were on from the first
	// document, so the false answers below show that a second document switches them off again.
	ASSERT_EQ (parse (spec, tool_document ("0", "SF_16", "false", "false")), 0);
	EXPECT_EQ (spec.sample_rate (), 0u) << "0 stands for the session's rate";
	EXPECT_FALSE (spec.has_broadcast_info ());
	EXPECT_FALSE (spec.normalize ());

	// get_state writes what set_state reads back
	XMLNode& state = spec.get_state ();
	ExportFormatSpecification copy;
	// The copy must stand on its own, as the node is deleted before the getters are compared.
	// EXPECT is used here, not ASSERT, so a failure still reaches the delete.
	EXPECT_EQ (copy.set_state (state), 0) << copy.error ();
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
	spec.set_analyse (true);
	XMLNode& state = spec.get_state ();
	ExportFormatSpecification copy;
	EXPECT_EQ (copy.set_state (state), 0) << copy.error ();
	delete &state;
	EXPECT_TRUE (copy.analyse ());
}

// Each row is a document with something wrong, read over a profile that already holds good
// settings. The refusal must be a -1 with an error text, and the values read before the fault was
// met must not remain in the profile.
TEST (ExportFormat, RefusesWhatItCannotWriteAndKeepsItsSettings)
{
	struct Case {
		std::string doc;
		char const* why;
	};
	// The rows for the duration format and for 75 minutes change the first Duration, the one at
	// the start, whose Add is switched off: a bad duration is refused even when it would not be
	// used. Renaming Duration to Nothing leaves the XML well formed because the element closes
	// itself, so it is the profile that refuses.
	const Case cases[] = {
		{ tool_document ("48000", "", "false", "false"), "sample format not registered" },
		{ tool_document ("48000", "SF_Bogus", "false", "false"), "unknown sample format" },
		{ tool_document ("-1", "SF_16", "false", "false"), "negative rate" },
		{ tool_document ("48000", "SF_16", "false", "false", "D_Fancy"), "unknown dither type" },
		{ tool_document ("48000", "SF_16", "false", "false", "D_None", "maybe"), "a trim that is not a flag" },
		{ tool_document ("48000", "SF_16", "maybe", "false"), "a broadcast choice that is not a flag" },
		{ tool_document ("48000", "SF_16", "false", "sometimes"), "a normalise choice that is not a flag" },
		{ with (tool_document ("48000", "SF_16", "false", "false"), "target=\"0\"", "target=\"loud\""),
		  "a normalising target that is no number" },
		{ with (tool_document ("48000", "SF_16", "false", "false"), "format=\"Timecode\"",
			"format=\"Fortnights\""),
		  "an unknown duration format" },
		{ with (tool_document ("48000", "SF_16", "false", "false"), "minutes=\"0\"", "minutes=\"75\""),
		  "a timecode with 75 minutes" },
		{ with (tool_document ("48000", "SF_16", "false", "false"), "<Add enabled=\"false\"><Duration",
			"<Add enabled=\"true\"><Nothing"),
		  "added silence without its duration" },
		{ with (tool_document ("48000", "SF_16", "false", "false"), "</EncodingOptions>",
			"<Option name=\"codec-quality\" value=\"400\"/></EncodingOptions>"),
		  "a codec quality out of range" },
		{ with (tool_document ("48000", "SF_16", "false", "false"), "<Processing>",
			"<CDMarkers cue=\"perhaps\"/><Processing>"),
		  "a CUE choice that is not a flag" },
		{ "<ExportFormatSpecification name=\"x\"/>", "no encoding" },
		{ "<Something/>", "not a format" },
	};
	for (auto const& c : cases) {
		ExportFormatSpecification spec;
		// These settings differ from what the bad documents carry. In the codec quality row, for
		// example, 48000 and SF_16 are valid and come before the 400, yet 44100 and SF_32 must
		// still be there afterwards.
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
		// The first F_WAV is the id of the Encoding element, since the profile's name is spelt
		// with hyphens. The extension and name attributes still say WAV, so the type has to come
		// from the id.
		doc.replace (doc.find ("F_WAV"), 5, c.id);
		// 10 is the length of the whole target attribute with its quotes; the loudness attributes
		// ride along in the replacement.
		doc.replace (doc.find ("target=\"0\""), 10,
			     "target=\"-2\" loudness=\"true\" lufs=\"-16.5\" dbtp=\"-1.5\"");
		// A length of 0 makes this an insertion. The first match is the Encoding element and not
		// EncodingOptions, which comes later, so Command lands just before it.
		doc.replace (doc.find ("<Encoding"), 0, "<Command value=\"tag '%f' --as &quot;x y&quot;\"/>");
		ExportFormatSpecification spec;
		ASSERT_EQ (parse (spec, doc), 0) << c.id << ": " << spec.error ();
		EXPECT_EQ (spec.format_id (), c.want);
		EXPECT_TRUE (spec.normalize_loudness ());
		EXPECT_FLOAT_EQ (spec.normalize_lufs (), -16.5f);
		EXPECT_FLOAT_EQ (spec.normalize_dbtp (), -1.5f);
		EXPECT_FLOAT_EQ (spec.normalize_dbfs (), -2.f);
		EXPECT_EQ (spec.command (), "tag '%f' --as \"x y\"");

		// The node is handed over directly, without being turned into text in between, so this
		// checks the names and values in the tree and not their escaping.
		XMLNode& state = spec.get_state ();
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
	spec.set_format_id (ExportFormatBase::F_FLAC);
	EXPECT_EQ (spec.extension (), "flac");
	spec.set_format_id (ExportFormatBase::F_Ogg);
	EXPECT_EQ (spec.extension (), "ogg");
}

/* Dithering, trimming, added silence in each kind of duration, the CD
 * marker files, the codec quality and tagging are kept by the document:
 * written, read back into a fresh profile and equal. */
TEST (ExportFormat, EveryOptionOfTheProfileRoundTrips)
{
	ExportFormatSpecification tool;
	ASSERT_EQ (parse (tool, tool_document ("48000", "SF_16", "false", "false", "D_Tri", "true")), 0)
		<< tool.error ();
	EXPECT_EQ (tool.dither_type (), ExportFormatBase::D_Tri);
	EXPECT_TRUE (tool.trim_beginning ());
	EXPECT_FALSE (tool.silence_beginning ().not_zero ()) << "unticked silence adds none";

	// tc sets no type and so relies on the one AnyTime starts with; the other three name theirs.
	// The parts within tc and within bbt differ from each other, so fields that change places show
	// up.
	SORREL::AnyTime tc;
	tc.timecode.hours = 1;
	tc.timecode.minutes = 2;
	tc.timecode.seconds = 3;
	tc.timecode.frames = 4;
	SORREL::AnyTime bbt;
	bbt.type = SORREL::AnyTime::BBT;
	bbt.bbt = SORREL::BBT_Time (2, 1, 960);
	SORREL::AnyTime samples;
	samples.type = SORREL::AnyTime::Samples;
	samples.samples = 12345;
	SORREL::AnyTime seconds;
	seconds.type = SORREL::AnyTime::Seconds;
	seconds.seconds = 1.25;

	// The first two rows set start and end differently, true against false for trimming and one
	// kind of duration against another, so a mix-up of the two sides is caught.
	struct Case {
		char const* what;
		ExportFormatBase::FormatId type;
		ExportFormatBase::DitherType dither;
		bool trim_start, trim_end;
		SORREL::AnyTime start, end;
		bool cue, toc, mp4chaps;
		int codec_quality;
	};
	const Case cases[] = {
		{ "timecode and bars", ExportFormatBase::F_WAV, ExportFormatBase::D_Rect, true, false, tc, bbt, true,
		  false, false, -1 },
		{ "samples and seconds", ExportFormatBase::F_FLAC, ExportFormatBase::D_Shaped, false, true, samples,
		  seconds, false, true, false, -1 },
		{ "no silence", ExportFormatBase::F_Ogg, ExportFormatBase::D_None, true, true, SORREL::AnyTime (),
		  SORREL::AnyTime (), true, true, true, 40 },
		{ "lossy", ExportFormatBase::F_MP3, ExportFormatBase::D_Tri, false, false, seconds, SORREL::AnyTime (),
		  false, false, true, 100 },
	};
	for (auto const& c : cases) {
		ExportFormatSpecification spec;
		spec.set_name (c.what);
		spec.set_format_id (c.type);
		spec.set_sample_format (ExportFormatBase::SF_24);
		spec.set_src_quality (ExportFormatBase::SRC_Linear);
		spec.set_dither_type (c.dither);
		spec.set_trim_beginning (c.trim_start);
		spec.set_trim_end (c.trim_end);
		spec.set_silence_beginning (c.start);
		spec.set_silence_end (c.end);
		spec.set_with_cue (c.cue);
		spec.set_with_toc (c.toc);
		spec.set_with_mp4chaps (c.mp4chaps);
		spec.set_codec_quality (c.codec_quality);
		// Both are the reverse of what the tool's document says, and they differ from each other,
		// so tagging and the support for it have to be kept separately.
		spec.set_tag (false);
		spec.set_tag_support (true);

		XMLNode& state = spec.get_state ();
		ExportFormatSpecification copy;
		EXPECT_EQ (copy.set_state (state), 0) << c.what << ": " << copy.error ();
		delete &state;
		EXPECT_EQ (copy.name (), c.what);
		EXPECT_EQ (copy.format_id (), c.type) << c.what;
		EXPECT_EQ (copy.src_quality (), ExportFormatBase::SRC_Linear) << c.what;
		EXPECT_EQ (copy.dither_type (), c.dither) << c.what;
		EXPECT_EQ (copy.trim_beginning (), c.trim_start) << c.what;
		EXPECT_EQ (copy.trim_end (), c.trim_end) << c.what;
		for (auto const& side : { std::make_pair (&c.start, &copy.silence_beginning ()),
					  std::make_pair (&c.end, &copy.silence_end ()) }) {
			SORREL::AnyTime const& want = *side.first;
			SORREL::AnyTime const& got = *side.second;
			EXPECT_EQ (got.not_zero (), want.not_zero ()) << c.what;
			// Two zero durations count as equal whatever their type: a side without silence need
			// not bring its type back.
			if (!want.not_zero ()) {
				continue;
			}
			EXPECT_EQ (got.type, want.type) << c.what;
			// Compared for each type: in the samples row these parts keep their initial values, so
			// reading one kind must not disturb the fields of another.
			EXPECT_EQ (got.timecode.hours, want.timecode.hours) << c.what;
			EXPECT_EQ (got.timecode.minutes, want.timecode.minutes) << c.what;
			EXPECT_EQ (got.timecode.seconds, want.timecode.seconds) << c.what;
			EXPECT_EQ (got.timecode.frames, want.timecode.frames) << c.what;
			EXPECT_EQ (got.bbt, want.bbt) << c.what;
			if (want.type == SORREL::AnyTime::Seconds) {
				EXPECT_DOUBLE_EQ (got.seconds, want.seconds) << c.what;
			} else if (want.type == SORREL::AnyTime::Samples) {
				EXPECT_EQ (got.samples, want.samples) << c.what;
			}
		}
		EXPECT_EQ (copy.with_cue (), c.cue) << c.what;
		EXPECT_EQ (copy.with_toc (), c.toc) << c.what;
		EXPECT_EQ (copy.with_mp4chaps (), c.mp4chaps) << c.what;
		EXPECT_EQ (copy.codec_quality (), c.codec_quality) << c.what;
		EXPECT_FALSE (copy.tag ()) << c.what;
		EXPECT_TRUE (copy.tag_support ()) << c.what;
		EXPECT_EQ (copy.description (true), spec.description (true)) << c.what;
		EXPECT_EQ (copy.description (true).find (c.what), 0u) << "the name leads the description";
		EXPECT_EQ (copy.description (false).find (c.what), std::string::npos);
	}
}

/* A state taken before a command was typed puts the profile back without
 * one: an empty command writes no element, so its absence must clear it. */
TEST (ExportFormat, AStateWithoutACommandClearsTheCommand)
{
	ExportFormatSpecification spec;
	ASSERT_EQ (parse (spec, tool_document ("48000", "SF_24", "false", "false")), 0);
	// The node has to be a snapshot: the command set next must not show up in it, or the last
	// check would find the command again.
	XMLNode& before = spec.get_state ();
	spec.set_command ("flac --test %f");
	EXPECT_EQ (spec.set_state (before), 0) << spec.error ();
	delete &before;
	EXPECT_EQ ("", spec.command ());
}
