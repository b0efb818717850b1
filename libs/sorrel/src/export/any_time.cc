/*
 * Stores a duration in one of four formats as XML, reads it back with range checks, and turns it
 * into samples for a given session. The type member decides which of the value fields counts;
 * add_state() writes just those fields and read_state() expects the same names. Timecode and
 * musical durations have no fixed length in samples until convert_to_samples() applies the
 * session's frame rate or tempo map.
 */
#include "sorrel/any_time.h"

#include <cmath>

#include "kiln/xml++.h"
#include "sorrel/session.h"
#include "sorrel/session_timecode.h"

namespace SORREL {

bool
AnyTime::not_zero () const
{
	switch (type) {
	case Timecode:
		return timecode.hours || timecode.minutes || timecode.seconds || timecode.frames;
	case BBT:
		return bbt.bars || bbt.beats || bbt.ticks;
	case Samples:
		return samples != 0;
	case Seconds:
		return seconds != 0;
	}
	return false;
}

void
AnyTime::add_state (XMLNode& parent, std::string const& name) const
{
	XMLNode* n = parent.add_child (name.c_str ());
	switch (type) {
	case Timecode:
		n->set_property ("format", "Timecode");
		n->set_property ("hours", timecode.hours);
		n->set_property ("minutes", timecode.minutes);
		n->set_property ("seconds", timecode.seconds);
		n->set_property ("frames", timecode.frames);
		break;
	case BBT:
		n->set_property ("format", "BBT");
		n->set_property ("bars", bbt.bars);
		n->set_property ("beats", bbt.beats);
		n->set_property ("ticks", bbt.ticks);
		break;
	case Samples:
		n->set_property ("format", "Samples");
		n->set_property ("samples", samples);
		break;
	case Seconds:
		n->set_property ("format", "Seconds");
		n->set_property ("seconds", seconds);
		break;
	}
}

namespace {

/* a missing field counts as 0; a present one must read */
template <typename T>
bool
field (XMLNode const& n, char const* name, T& v)
{
	// The order matters: get_property() is asked only when the property exists, so a missing field
	// leaves v as it was and passes, while an unreadable one fails.
	return !n.property (name) || n.get_property (name, v);
}

} // namespace

bool
AnyTime::read_state (XMLNode const& n, std::string& why)
{
	std::string format;
	if (!n.get_property ("format", format)) {
		why = "a duration without its format";
		return false;
	}
	// Everything is read into a copy, and *this is replaced only after all checks pass, so a
	// failed read leaves the old duration in place.
	AnyTime t;
	bool ok = true;
	if (format == "Timecode") {
		t.type = Timecode;
		ok = field (n, "hours", t.timecode.hours) && field (n, "minutes", t.timecode.minutes) &&
		     field (n, "seconds", t.timecode.seconds) && field (n, "frames", t.timecode.frames) &&
		     t.timecode.minutes < 60 && t.timecode.seconds < 60 && t.timecode.frames < 120;
	} else if (format == "BBT") {
		t.type = BBT;
		ok = field (n, "bars", t.bbt.bars) && field (n, "beats", t.bbt.beats) &&
		     field (n, "ticks", t.bbt.ticks) && t.bbt.ticks < BBT_Time::ticks_per_beat;
	} else if (format == "Samples") {
		t.type = Samples;
		t.samples = 0;
		ok = field (n, "samples", t.samples) && t.samples >= 0;
	} else if (format == "Seconds") {
		t.type = Seconds;
		t.seconds = 0;
		ok = field (n, "seconds", t.seconds) && std::isfinite (t.seconds) && t.seconds >= 0;
	} else {
		why = "unknown duration format '" + format + "'";
		return false;
	}
	/* a silence of more than a day is a damaged value, not a wish */
	if (ok && t.type == Timecode) {
		ok = t.timecode.hours < 24;
	} else if (ok && t.type == Seconds) {
		ok = t.seconds < 86400.0;
	} else if (ok && t.type == Samples) {
		// The limit is a day at 768 kHz, 66355200000 samples. The cast comes first because the
		// product does not fit a 32-bit int.
		ok = t.samples < (int64_t) 86400 * 768000;
	} else if (ok && t.type == BBT) {
		ok = t.bbt.bars < 100000 && t.bbt.beats < 1000;
	}
	if (!ok) {
		why = "invalid " + format + " duration";
		return false;
	}
	*this = t;
	return true;
}

int64_t
convert_to_samples (Session const& s, AnyTime const& t)
{
	const double rate = (double) s.sample_rate ();
	switch (t.type) {
	case AnyTime::Timecode: {
		::Timecode::Time tc = t.timecode;
		// The stored fields carry no frame rate, so the same timecode can give a different number
		// of samples in another session.
		tc.rate = s.timecode ().timecode_frames_per_second ();
		tc.drop = s.timecode ().timecode_drop_frames ();
		samplepos_t n = 0;
		s.timecode ().timecode_to_sample (tc, n, false, false);
		return n;
	}
	case AnyTime::BBT: {
		TempoMap const& map = s.tempo_map ();
		// Musical positions count bars and beats from 1, durations from 0. Two bars are therefore
		// measured from 1|1|0 to 3|1|0, using the tempo and meter found at the start of the map.
		const samplepos_t origin = map.sample_at_bbt (BBT_Time (1, 1, 0));
		return map.sample_at_bbt (BBT_Time (1 + t.bbt.bars, 1 + t.bbt.beats, t.bbt.ticks)) - origin;
	}
	case AnyTime::Samples:
		return t.samples;
	case AnyTime::Seconds:
		// Rounds to the nearest sample: 0.00001 s at 48000 Hz is 0.48 and gives 0.
		return (int64_t) std::llround (t.seconds * rate);
	}
	return 0;
}

} // namespace SORREL
