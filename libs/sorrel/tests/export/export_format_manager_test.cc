/* The export format manager: what each choice makes incompatible and
 * back, what it writes into the specification, and what it announces. */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sorrel/export_format_manager.h"

using namespace SORREL;
typedef ExportFormatBase B;

namespace {

// Puts a manager on a specification the test can read directly. spec is declared first because
// members are initialised in declaration order and m is built from it. The lookups return the
// manager's own entry, or an empty pointer when nothing matches; quality and dither do so without
// recording a failure.
struct Manager {
	ExportFormatSpecPtr spec { new ExportFormatSpecification };
	ExportFormatManager m { spec };

	// ADD_FAILURE does not stop the test, so after an unknown name the caller goes on with an
	// empty pointer. The steps and probes below dereference it straight away and so need the exact
	// name () text.
	ExportFormatPtr format (std::string const& name)
	{
		for (auto const& f : m.get_formats ()) {
			if (f->name () == name) {
				return f;
			}
		}
		ADD_FAILURE () << "no format " << name;
		return ExportFormatPtr ();
	}
	ExportFormatManager::SampleRatePtr rate (uint32_t r)
	{
		for (auto const& s : m.get_sample_rates ()) {
			if (s->rate == r) {
				return s;
			}
		}
		ADD_FAILURE () << "no rate " << r;
		return ExportFormatManager::SampleRatePtr ();
	}
	ExportFormatCompatibilityPtr compatibility (std::string const& name)
	{
		for (auto const& c : m.get_compatibilities ()) {
			if (c->name () == name) {
				return c;
			}
		}
		ADD_FAILURE () << "no compatibility " << name;
		return ExportFormatCompatibilityPtr ();
	}
	ExportFormatManager::QualityPtr quality (ExportQuality q)
	{
		for (auto const& s : m.get_qualities ()) {
			if (s->quality == q) {
				return s;
			}
		}
		return ExportFormatManager::QualityPtr ();
	}
	HasSampleFormat::SampleFormatPtr sample_format (std::string const& fmt, B::SampleFormat sf)
	{
		// The cast gives null both for an empty pointer and for a format that has no sample format
		// list. The pointer returned by format is gone after this line, so h stays usable because
		// the manager goes on holding the format.
		HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (format (fmt).get ());
		// The conditional mixes a list with a new empty one, so the loop runs over a temporary
		// copy that the range-for keeps alive. Its entries are shared pointers, so selecting the
		// one returned still acts on the manager's own object. With a null h the loop does
		// nothing.
		for (auto const& s : h ? h->get_sample_formats () : HasSampleFormat::SampleFormatList ()) {
			if (s->format == sf) {
				return s;
			}
		}
		ADD_FAILURE () << "no sample format " << sf << " in " << fmt;
		return HasSampleFormat::SampleFormatPtr ();
	}
	HasSampleFormat::DitherTypePtr dither (std::string const& fmt, B::DitherType d)
	{
		HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (format (fmt).get ());
		for (auto const& s : h ? h->get_dither_types () : HasSampleFormat::DitherTypeList ()) {
			if (s->type == d) {
				return s;
			}
		}
		return HasSampleFormat::DitherTypePtr ();
	}
};

} // namespace

TEST (ExportFormatManager, WhatCannotHoldAChoiceTurnsIncompatibleAndBackWhenTheChoiceGoes)
{
	// A choice put off until a manager exists: the table is built before there is a Manager, so
	// each helper returns a function that captures its arguments and takes the manager later. The
	// captured names are string literals, so the bare pointer stays valid.
	typedef std::function<void (Manager&)> Step;
	auto fmt = [] (char const* n) -> Step { return [n] (Manager& m) { m.format (n)->set_selected (true); }; };
	auto rate = [] (uint32_t r) -> Step { return [r] (Manager& m) { m.rate (r)->set_selected (true); }; };
	auto tick = [] (char const* n, bool yn) -> Step {
		return [n, yn] (Manager& m) { m.compatibility (n)->set_selected (yn); };
	};
	auto depth = [] (char const* f, B::SampleFormat sf) -> Step {
		return [f, sf] (Manager& m) { m.sample_format (f, sf)->set_selected (true); };
	};
	auto quality = [] (ExportQuality q) -> Step {
		return [q] (Manager& m) { m.quality (q)->set_selected (true); };
	};
	typedef std::function<bool (Manager&)> Probe;
	auto fmt_ok = [] (char const* n) -> Probe { return [n] (Manager& m) { return m.format (n)->compatible (); }; };
	auto rate_ok = [] (uint32_t r) -> Probe { return [r] (Manager& m) { return m.rate (r)->compatible (); }; };
	auto depth_ok = [] (char const* f, B::SampleFormat sf) -> Probe {
		return [f, sf] (Manager& m) { return m.sample_format (f, sf)->compatible (); };
	};
	// Asks whether the depth is listed at all, where depth_ok asks whether a listed one is
	// compatible at the moment. It searches by hand because sample_format records a failure for a
	// missing entry, and missing is the expected answer for FLAC with float or 32-bit.
	auto offered = [] (char const* f, B::SampleFormat sf) -> Probe {
		return [f, sf] (Manager& m) {
			HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (m.format (f).get ());
			return h && std::any_of (h->get_sample_formats ().begin (), h->get_sample_formats ().end (),
						 [sf] (HasSampleFormat::SampleFormatPtr const& s) {
							 return s->format == sf;
						 });
		};
	};
	auto dither_ok = [] (char const* f, B::DitherType d) -> Probe {
		return [f, d] (Manager& m) { return m.dither (f, d)->compatible (); };
	};
	auto quality_ok = [] (ExportQuality q) -> Probe {
		return [q] (Manager& m) { return m.quality (q)->compatible (); };
	};

	struct Case {
		char const* what;
		std::vector<Step> steps;
		Probe probe;
		// The expected answer of the probe; in the rows that use offered it means listed, not
		// compatible.
		bool compatible;
		bool complete;
	} const cases[] = {
		{ "nothing chosen: every rate fits", {}, rate_ok (192000), true, false },
		{ "MP3 cannot hold 96 kHz", { fmt ("MP3") }, rate_ok (96000), false, false },
		{ "MP3 holds 48 kHz", { fmt ("MP3") }, rate_ok (48000), true, false },
		{ "WAV after MP3: 96 kHz fits again", { fmt ("MP3"), fmt ("WAV") }, rate_ok (96000), true, false },
		{ "96 kHz chosen: MP3 cannot hold it", { rate (96000) }, fmt_ok ("MP3"), false, false },
		{ "96 kHz, then MP3: incomplete", { rate (96000), fmt ("MP3") }, fmt_ok ("MP3"), false, false },
		{ "96 kHz, MP3, then 48 kHz: complete",
		  { rate (96000), fmt ("MP3"), rate (48000) },
		  fmt_ok ("MP3"),
		  true,
		  true },
		{ "WAV at 96 kHz is complete", { fmt ("WAV"), rate (96000) }, fmt_ok ("WAV"), true, true },
		/* what a file type cannot hold at all is not offered: the export would refuse it */
		{ "FLAC offers no float", { fmt ("FLAC") }, offered ("FLAC", B::SF_Float), false, false },
		{ "FLAC offers no 32-bit", { fmt ("FLAC") }, offered ("FLAC", B::SF_32), false, false },
		{ "FLAC offers 24-bit", { fmt ("FLAC") }, offered ("FLAC", B::SF_24), true, false },
		{ "WAV offers 32-bit", { fmt ("WAV") }, offered ("WAV", B::SF_32), true, false },
		{ "WAV holds float", {}, depth_ok ("WAV", B::SF_Float), true, false },
		{ "CD takes 16-bit only", { tick ("CD", true) }, depth_ok ("WAV", B::SF_24), false, false },
		{ "CD untick: 24-bit again",
		  { tick ("CD", true), tick ("CD", false) },
		  depth_ok ("WAV", B::SF_24),
		  true,
		  false },
		{ "CD takes 44.1 kHz only", { tick ("CD", true) }, rate_ok (48000), false, false },
		{ "CD takes no Ogg Vorbis", { tick ("CD", true) }, fmt_ok ("Ogg Vorbis"), false, false },
		{ "CD leaves no lossy quality", { tick ("CD", true) }, quality_ok (Q_LossyCompression), false, false },
		{ "CD: WAV 16-bit at 44.1 kHz complete",
		  { tick ("CD", true), fmt ("WAV"), depth ("WAV", B::SF_16), rate (44100) },
		  fmt_ok ("WAV"),
		  true,
		  true },
		{ "CD ticked over a 48 kHz WAV: incomplete",
		  { fmt ("WAV"), rate (48000), tick ("CD", true) },
		  rate_ok (48000),
		  false,
		  false },
		{ "a lossy quality leaves WAV out", { quality (Q_LossyCompression) }, fmt_ok ("WAV"), false, false },
		{ "WAV chosen under a lossy quality: the quality lets go",
		  { quality (Q_LossyCompression), fmt ("WAV") },
		  fmt_ok ("MP3"),
		  true,
		  false },
		{ "a lossless quality stays with WAV",
		  { quality (Q_LosslessLinear), fmt ("WAV") },
		  fmt_ok ("MP3"),
		  false,
		  false },
		{ "WAV's quality again: back",
		  { quality (Q_LossyCompression), quality (Q_LosslessLinear) },
		  fmt_ok ("WAV"),
		  true,
		  false },
		{ "no dither on float",
		  { fmt ("WAV"), depth ("WAV", B::SF_Float) },
		  dither_ok ("WAV", B::D_Tri),
		  false,
		  false },
		{ "dither on 24-bit",
		  { fmt ("WAV"), depth ("WAV", B::SF_Float), depth ("WAV", B::SF_24) },
		  dither_ok ("WAV", B::D_Tri),
		  true,
		  false },
		{ "no dither is always there",
		  { fmt ("WAV"), depth ("WAV", B::SF_Float) },
		  dither_ok ("WAV", B::D_None),
		  true,
		  false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		Manager m;
		// Order counts. 96 kHz then MP3 ends with MP3 incompatible and the choice incomplete;
		// adding 48 kHz as a third step replaces the rate, so MP3 fits again and the choice is
		// complete.
		for (Step const& s : c.steps) {
			s (m);
		}
		EXPECT_EQ (c.compatible, c.probe (m));
		EXPECT_EQ (c.complete, m.m.complete ());
	}
}

// Makes one selection over given settings and reads back what was written. FLAC started at float
// or 32-bit comes out at 24-bit, and MP3 started at 24-bit comes out as float; a depth the format
// holds stays, as 16-bit does in AIFF.
TEST (ExportFormatManager, AChosenFormatIsWrittenWithTheNearestSampleFormatItHolds)
{
	struct Case {
		char const* format;
		B::SampleFormat before;
		// Dither follows the depth that is finally written, not the one before: FLAC from float
		// keeps D_Tri because it ends at 24-bit, while Ogg Vorbis from 16-bit loses D_Tri because
		// it ends as float.
		B::DitherType dither_before;
		B::FormatId id;
		char const* extension;
		bool bwf;
		bool tags;
		B::SampleFormat after;
		B::DitherType dither_after;
	} const cases[] = {
		{ "WAV", B::SF_32, B::D_None, B::F_WAV, "wav", false, false, B::SF_32, B::D_None },
		{ "Broadcast Wave", B::SF_24, B::D_Tri, B::F_WAV, "wav", true, false, B::SF_24, B::D_Tri },
		{ "FLAC", B::SF_Float, B::D_Tri, B::F_FLAC, "flac", false, true, B::SF_24, B::D_Tri },
		{ "FLAC", B::SF_32, B::D_None, B::F_FLAC, "flac", false, true, B::SF_24, B::D_None },
		{ "FLAC", B::SF_16, B::D_Shaped, B::F_FLAC, "flac", false, true, B::SF_16, B::D_Shaped },
		{ "AIFF", B::SF_16, B::D_Rect, B::F_AIFF, "aiff", false, false, B::SF_16, B::D_Rect },
		/* a float file takes no dither */
		{ "WAV", B::SF_Float, B::D_Tri, B::F_WAV, "wav", false, false, B::SF_Float, B::D_None },
		{ "Ogg Vorbis", B::SF_16, B::D_Tri, B::F_Ogg, "ogg", false, true, B::SF_Float, B::D_None },
		{ "MP3", B::SF_24, B::D_None, B::F_MP3, "mp3", false, true, B::SF_Float, B::D_None },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.format) + " from " + std::to_string (c.before));
		Manager m;
		// The manager was built before these values were set, so the selection has to work from
		// the specification as it stands at that moment.
		m.spec->set_format_id (B::F_AIFF);
		m.spec->set_sample_format (c.before);
		m.spec->set_dither_type (c.dither_before);
		m.format (c.format)->set_selected (true);
		EXPECT_EQ (c.id, m.spec->format_id ());
		EXPECT_EQ (c.extension, m.spec->extension ());
		EXPECT_EQ (c.bwf, m.spec->has_broadcast_info ());
		EXPECT_EQ (c.tags, m.spec->tag_support ());
		EXPECT_EQ (c.after, m.spec->sample_format ());
		EXPECT_EQ (c.dither_after, m.spec->dither_type ());
		if (HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (m.format (c.format).get ())) {
			ASSERT_TRUE (h->selected_sample_format ());
			EXPECT_EQ (c.after, h->selected_sample_format ()->format) << "the list shows what is written";
		}
		/* a quality filter the format is not of lets go */
		EXPECT_FALSE (m.m.selected_quality ());
	}
}

TEST (ExportFormatManager, OneFormatAndOneRateAtATimeEachChangeAnnounced)
{
	Manager m;
	std::vector<std::string> heard;
	Kiln::ScopedConnectionList c;
	for (auto const& f : m.m.get_formats ()) {
		std::string n = f->name ();
		f->SelectedFlagChanged.connect_same_thread (
			c, [&heard, n] (bool yn) { heard.push_back (n + (yn ? "+" : "-")); });
	}
	std::vector<bool> completeness;
	int descriptions = 0;
	m.m.CompletenessChanged.connect_same_thread (c, [&] (bool yn) { completeness.push_back (yn); });
	m.m.DescriptionUpdated.connect_same_thread (c, [&] { ++descriptions; });

	m.format ("WAV")->set_selected (true);
	m.format ("FLAC")->set_selected (true);
	/* the order among one emission's listeners is not fixed */
	std::sort (heard.begin (), heard.end ());
	// Two selections give three announcements: WAV on, then FLAC on and WAV off. The plus sign
	// sorts before the minus sign, which puts WAV+ ahead of WAV-.
	EXPECT_EQ ((std::vector<std::string> { "FLAC+", "WAV+", "WAV-" }), heard);
	EXPECT_EQ (m.format ("FLAC"), m.m.selected_format ());
	m.rate (44100)->set_selected (true);
	m.rate (96000)->set_selected (true);
	EXPECT_FALSE (m.rate (44100)->selected ());
	EXPECT_EQ (96000u, m.spec->sample_rate ());
	// One announcement for each of the four selections, even when the value repeats: false for WAV
	// and for FLAC without a rate, true for 44.1 kHz and for 96 kHz. FLAC switching WAV off adds
	// none of its own.
	EXPECT_EQ ((std::vector<bool> { false, false, true, true }), completeness);

	/* a sample format of a format not chosen is that format's own choice */
	m.sample_format ("WAV", B::SF_Float)->set_selected (true);
	// Still the 16-bit in force before, because FLAC is the chosen format and the float went to
	// WAV's list.
	EXPECT_EQ (B::SF_16, m.spec->sample_format ());
	m.sample_format ("FLAC", B::SF_24)->set_selected (true);
	EXPECT_EQ (B::SF_24, m.spec->sample_format ());
	EXPECT_FALSE (m.sample_format ("FLAC", B::SF_16)->selected ());
	m.dither ("FLAC", B::D_Shaped)->set_selected (true);
	EXPECT_EQ (B::D_Shaped, m.spec->dither_type ());

	// The selections above may have updated the description too, so the count is taken as a
	// difference: three setters, three updates.
	const int before = descriptions;
	m.m.select_trim_beginning (true);
	m.m.select_normalize_lufs (-16.f);
	m.m.set_name ("loud");
	EXPECT_EQ (before + 3, descriptions);
	EXPECT_TRUE (m.spec->trim_beginning ());
	EXPECT_EQ (-16.f, m.spec->normalize_lufs ());
	EXPECT_EQ ("loud: FLAC 24-bit 96000 Hz, dithered, trimmed", m.spec->description (true));

	/* a deselected format leaves the specification incomplete */
	m.format ("FLAC")->set_selected (false);
	// The list ended in true after the rate choices, so a false at the back shows that deselecting
	// made an announcement of its own.
	EXPECT_FALSE (completeness.back ());
	EXPECT_FALSE (m.m.complete ());
}
