/*
 * Holds the selectable lists behind an export format (compatibilities, qualities, formats, sample
 * rates) and writes what is picked into one specification. A change of an item's selected flag
 * reaches a handler, which for an exclusive list clears the rival items, updates the specification
 * where the choice belongs there, and ends in changed(). That pass recomputes which items are
 * compatible and then signals completeness and a new description. While a handler sets flags
 * itself, _own_change is above zero and the signals this causes are ignored. Choices without a
 * list go straight to the specification and signal the description alone.
 */
#include "sorrel/export_format_manager.h"

namespace SORREL {

ExportFormatManager::QualityState::QualityState (ExportQuality q, std::string const& n)
	: quality (q)
{
	set_name (n);
}

ExportFormatManager::SampleRateState::SampleRateState (uint32_t r, std::string const& n)
	: rate (r)
{
	set_name (n);
}

ExportFormatManager::ExportFormatManager (ExportFormatSpecPtr specification)
	: _spec (specification)
{
	// The lists must exist before the first compatibility pass, which walks them and sets their
	// flags.
	init_lists ();
	check_compatibility ();
}

ExportFormatManager::~ExportFormatManager ()
{
	/* the items may outlive the manager in their viewers' hands */
	_connections.drop_connections ();
}

// Fills the lists first and connects the signals last, so that the handlers are wired to the
// finished lists.
void
ExportFormatManager::init_lists ()
{
	typedef ExportFormatBase B;
	const std::set<B::FormatId> cd_types { B::F_WAV, B::F_AIFF, B::F_FLAC };
	_compatibilities.push_back (
		ExportFormatCompatibilityPtr (new ExportFormatCompatibility ("CD", cd_types, { 44100 }, { B::SF_16 })));
	_compatibilities.push_back (ExportFormatCompatibilityPtr (new ExportFormatCompatibility (
		"DVD-A", cd_types, { 44100, 48000, 88200, 96000, 192000 }, { B::SF_16, B::SF_24 })));

	_qualities.push_back (QualityPtr (new QualityState (Q_LosslessLinear, "Lossless (linear PCM)")));
	_qualities.push_back (QualityPtr (new QualityState (Q_LosslessCompression, "Lossless compression")));
	_qualities.push_back (QualityPtr (new QualityState (Q_LossyCompression, "Lossy compression")));

	_formats.push_back (ExportFormatPtr (new ExportFormatLinear ("WAV", B::F_WAV)));
	_formats.push_back (ExportFormatPtr (new ExportFormatLinear ("AIFF", B::F_AIFF)));
	_formats.push_back (ExportFormatPtr (new ExportFormatBWF));
	_formats.push_back (ExportFormatPtr (new ExportFormatFLAC));
	_formats.push_back (ExportFormatPtr (new ExportFormatOggVorbis));
	_formats.push_back (ExportFormatPtr (new ExportFormatFFMPEG));

	static const struct {
		uint32_t rate;
		char const* name;
	} rates[] = { { 22050, "22.05 kHz" }, { 44100, "44.1 kHz" }, { 48000, "48 kHz" },
		      { 88200, "88.2 kHz" },  { 96000, "96 kHz" },   { 192000, "192 kHz" } };
	for (auto const& r : rates) {
		_sample_rates.push_back (SampleRatePtr (new SampleRateState (r.rate, r.name)));
	}

	for (auto const& c : _compatibilities) {
		c->SelectedFlagChanged.connect_same_thread (_connections, [this] (bool) { compatibility_chosen (); });
	}
	for (auto const& q : _qualities) {
		// The handler captures a raw pointer, not the shared one: a shared pointer stored in the
		// item's own signal would keep the item alive through itself.
		QualityState* p = q.get ();
		q->SelectedFlagChanged.connect_same_thread (_connections,
							    [this, p] (bool yn) { quality_chosen (yn, p); });
	}
	for (auto const& f : _formats) {
		ExportFormat* p = f.get ();
		f->SelectedFlagChanged.connect_same_thread (_connections,
							    [this, p] (bool yn) { format_chosen (yn, p); });
		// Sample formats and dither types belong to their format, so the handler is told which
		// format's list the change came from.
		if (HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (p)) {
			for (auto const& s : h->get_sample_formats ()) {
				HasSampleFormat::SampleFormatState* sp = s.get ();
				s->SelectedFlagChanged.connect_same_thread (
					_connections, [this, h, sp] (bool yn) { sample_format_chosen (yn, h, sp); });
			}
			for (auto const& d : h->get_dither_types ()) {
				HasSampleFormat::DitherTypeState* dp = d.get ();
				d->SelectedFlagChanged.connect_same_thread (
					_connections, [this, h, dp] (bool yn) { dither_type_chosen (yn, h, dp); });
			}
		}
	}
	for (auto const& r : _sample_rates) {
		SampleRateState* p = r.get ();
		r->SelectedFlagChanged.connect_same_thread (_connections,
							    [this, p] (bool yn) { sample_rate_chosen (yn, p); });
	}
}

namespace {

// Gives the first selected item, or an empty pointer when there is none. For the exclusive lists
// the handlers keep at most one selected.
template <typename P>
P
first_selected (std::vector<P> const& v)
{
	for (auto const& i : v) {
		if (i->selected ()) {
			return i;
		}
	}
	return P ();
}

/* lossless depths in order of resolution */
int
rank (ExportFormatBase::SampleFormat f)
{
	switch (f) {
	case ExportFormatBase::SF_16:
		return 1;
	case ExportFormatBase::SF_24:
		return 2;
	case ExportFormatBase::SF_32:
		return 3;
	case ExportFormatBase::SF_Float:
		return 4;
	default:
		// Depths outside the order rank below 16-bit, so as a wish they lead
		// choose_sample_format() to the lowest compatible depth.
		return 0;
	}
}

} // namespace

ExportFormatPtr
ExportFormatManager::selected_format () const
{
	return first_selected (_formats);
}

ExportFormatManager::SampleRatePtr
ExportFormatManager::selected_sample_rate () const
{
	return first_selected (_sample_rates);
}

ExportFormatManager::QualityPtr
ExportFormatManager::selected_quality () const
{
	return first_selected (_qualities);
}

// Being selected is not enough, as a later choice can make an earlier one incompatible. A format
// with sample formats also needs a depth and a dither type, where "none" counts as a dither
// choice.
bool
ExportFormatManager::complete () const
{
	ExportFormatPtr f = selected_format ();
	SampleRatePtr r = selected_sample_rate ();
	if (!f || !f->compatible () || !r || !r->compatible ()) {
		return false;
	}
	if (HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (f.get ())) {
		HasSampleFormat::SampleFormatPtr s = h->selected_sample_format ();
		HasSampleFormat::DitherTypePtr d = h->selected_dither_type ();
		return s && s->compatible () && d && d->compatible ();
	}
	return true;
}

bool
ExportFormatManager::admitted_format (ExportFormat const& f) const
{
	for (auto const& c : _compatibilities) {
		// Only selected compatibilities restrict; with none selected every format passes.
		if (c->selected () && !c->admits_format (f.get_format_id ())) {
			return false;
		}
	}
	return true;
}

// Recomputes the compatible flags from the present selection without selecting or deselecting
// anything. An item that no longer fits stays selected, and complete() reports the conflict.
void
ExportFormatManager::check_compatibility ()
{
	ExportFormatPtr fmt = selected_format ();
	SampleRatePtr rate = selected_sample_rate ();
	QualityPtr qual = selected_quality ();
	// A value must pass every selected compatibility. With CD and DVD-A both selected, their lists
	// have only 44100 and 16-bit in common.
	auto admitted = [this] (auto test) {
		for (auto const& c : _compatibilities) {
			if (c->selected () && !test (*c)) {
				return false;
			}
		}
		return true;
	};

	for (auto const& f : _formats) {
		// An unselected quality or rate puts no limit on the formats, so the user can start from
		// any list.
		f->set_compatible (admitted_format (*f) && (!qual || f->get_quality () == qual->quality) &&
				   (!rate || f->holds_rate (rate->rate)));
		if (HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (f.get ())) {
			for (auto const& s : h->get_sample_formats ()) {
				s->set_compatible (f->holds_sample_format (s->format) &&
						   admitted ([&s] (ExportFormatCompatibility const& c) {
							   return c.admits_sample_format (s->format);
						   }));
			}
			// Dither depends on the depth selected in this same format, so with no depth selected
			// just "none" is compatible.
			HasSampleFormat::SampleFormatPtr sel = h->selected_sample_format ();
			/* dither fills the bits below a whole sample's step */
			const bool whole = sel && (sel->format == ExportFormatBase::SF_16 ||
						   sel->format == ExportFormatBase::SF_24);
			for (auto const& d : h->get_dither_types ()) {
				d->set_compatible (d->type == ExportFormatBase::D_None || whole);
			}
		}
	}
	for (auto const& r : _sample_rates) {
		r->set_compatible (
			admitted ([&r] (ExportFormatCompatibility const& c) { return c.admits_rate (r->rate); }) &&
			(!fmt || fmt->holds_rate (r->rate)));
	}
	for (auto const& q : _qualities) {
		// A quality is compatible when at least one admitted format has it. The selected rate and
		// format are left out of the test, so the user can still move to another quality.
		bool any = false;
		for (auto const& f : _formats) {
			any = any || (f->get_quality () == q->quality && admitted_format (*f));
		}
		q->set_compatible (any);
	}
	for (auto const& c : _compatibilities) {
		c->set_compatible ((!fmt || c->admits_format (fmt->get_format_id ())) &&
				   (!rate || c->admits_rate (rate->rate)));
	}
}

// The flags have to be refreshed first, because complete() reads them and listeners may read them
// as well.
void
ExportFormatManager::changed ()
{
	check_compatibility ();
	CompletenessChanged (complete ());
	DescriptionUpdated ();
}

// Compatibilities are not exclusive: several can be selected at once, so no rival is cleared and
// the specification is not touched.
void
ExportFormatManager::compatibility_chosen ()
{
	if (_own_change) {
		return;
	}
	changed ();
}

void
ExportFormatManager::quality_chosen (bool yn, QualityState* q)
{
	if (_own_change) {
		return;
	}
	if (yn) {
		// Clearing the rivals fires this same handler for each one that changes. The counter makes
		// those calls return early, so listeners get one update after the work is done rather than
		// several halfway through.
		++_own_change;
		for (auto const& o : _qualities) {
			if (o.get () != q) {
				o->set_selected (false);
			}
		}
		--_own_change;
	}
	// The quality itself is not written to the specification; it acts through the compatible flags
	// of the formats.
	changed ();
}

// Choosing a format also settles what depends on it: tagging, broadcast info, quality, depth and
// dither. Deselecting one writes nothing, so the specification keeps its last values while
// complete() turns false.
void
ExportFormatManager::format_chosen (bool yn, ExportFormat* f)
{
	if (_own_change) {
		return;
	}
	if (yn) {
		++_own_change;
		for (auto const& o : _formats) {
			if (o.get () != f) {
				o->set_selected (false);
			}
		}
		_spec->set_format_id (f->get_format_id ());
		_spec->set_broadcast_info (f->has_broadcast_info ());
		_spec->set_tag_support (f->supports_tagging ());
		/* a quality is a filter: one the chosen format is not of lets go */
		for (auto const& q : _qualities) {
			if (q->quality != f->get_quality ()) {
				q->set_selected (false);
			}
		}
		if (HasSampleFormat* h = dynamic_cast<HasSampleFormat*> (f)) {
			choose_sample_format (*h);
		} else {
			/* the encoder takes float samples and needs no dither */
			_spec->set_sample_format (ExportFormatBase::SF_Float);
			_spec->set_dither_type (ExportFormatBase::D_None);
			HasCodecQuality* c = dynamic_cast<HasCodecQuality*> (f);
			// A quality value kept from another codec may not exist in this one, so it falls back
			// to -1.
			if (c && !c->has_codec_quality (_spec->codec_quality ())) {
				_spec->set_codec_quality (-1);
			}
		}
		--_own_change;
	}
	changed ();
}

/* the specification's sample format when the format holds it, else the
 * nearest it holds below it, else the nearest above; the same for dither,
 * else none */
void
ExportFormatManager::choose_sample_format (HasSampleFormat& h)
{
	check_compatibility ();
	HasSampleFormat::SampleFormatPtr pick;
	// Read before anything is written, since the wish is the depth the specification still carries
	// from the format chosen earlier.
	const int want = rank (_spec->sample_format ());
	for (auto const& s : h.get_sample_formats ()) {
		if (!s->compatible ()) {
			continue;
		}
		const int r = rank (s->format);
		if (!pick) {
			pick = s;
		} else {
			const int p = rank (pick->format);
			// The first half prefers the highest rank not above the wish, the second the lowest
			// above it. With want 2 and depths of rank 1 and 3 on offer, 1 is picked first and 3
			// does not replace it; with want 1 and ranks 4 and 2, 2 replaces 4.
			if ((r <= want && (p > want || r > p)) || (r > want && p > want && r < p)) {
				pick = s;
			}
		}
	}
	// When nothing is compatible pick is empty, so all depths are deselected and complete() stays
	// false.
	for (auto const& s : h.get_sample_formats ()) {
		s->set_selected (s == pick);
	}
	if (pick) {
		_spec->set_sample_format (pick->format);
	}
	// The compatible flags of the dither types follow the depth just selected, so they must be
	// recomputed before the next loop reads them.
	check_compatibility ();
	HasSampleFormat::DitherTypePtr dither;
	for (auto const& d : h.get_dither_types ()) {
		// An exact match replaces a "none" found earlier, while a "none" found later cannot
		// replace a match, so the order of the list does not matter.
		if (d->compatible () &&
		    (d->type == _spec->dither_type () || (!dither && d->type == ExportFormatBase::D_None))) {
			dither = d;
		}
	}
	for (auto const& d : h.get_dither_types ()) {
		d->set_selected (d == dither);
	}
	_spec->set_dither_type (dither ? dither->type : ExportFormatBase::D_None);
}

void
ExportFormatManager::sample_format_chosen (bool yn, HasSampleFormat* h, HasSampleFormat::SampleFormatState* s)
{
	if (_own_change) {
		return;
	}
	ExportFormatPtr fmt = selected_format ();
	// Formats keep their own depth lists, so one can be changed in a format that is not selected.
	// That alters its list but must not reach the specification, which describes the selected
	// format.
	const bool current = fmt && dynamic_cast<HasSampleFormat*> (fmt.get ()) == h;
	if (yn) {
		++_own_change;
		for (auto const& o : h->get_sample_formats ()) {
			if (o.get () != s) {
				o->set_selected (false);
			}
		}
		if (current) {
			_spec->set_sample_format (s->format);
		}
		// Refreshes the dither flags for the new depth: going from 16-bit to float makes every
		// type but "none" incompatible.
		check_compatibility ();
		/* a dither the new sample format cannot take falls back to none */
		HasSampleFormat::DitherTypePtr d = h->selected_dither_type ();
		if (!d || !d->compatible ()) {
			for (auto const& o : h->get_dither_types ()) {
				o->set_selected (o->type == ExportFormatBase::D_None);
			}
			if (current) {
				_spec->set_dither_type (ExportFormatBase::D_None);
			}
		}
		--_own_change;
	}
	changed ();
}

void
ExportFormatManager::dither_type_chosen (bool yn, HasSampleFormat* h, HasSampleFormat::DitherTypeState* d)
{
	if (_own_change) {
		return;
	}
	ExportFormatPtr fmt = selected_format ();
	if (yn) {
		++_own_change;
		for (auto const& o : h->get_dither_types ()) {
			if (o.get () != d) {
				o->set_selected (false);
			}
		}
		// As with depths, the specification follows only when the dither belongs to the selected
		// format.
		if (fmt && dynamic_cast<HasSampleFormat*> (fmt.get ()) == h) {
			_spec->set_dither_type (d->type);
		}
		--_own_change;
	}
	changed ();
}

void
ExportFormatManager::sample_rate_chosen (bool yn, SampleRateState* r)
{
	if (_own_change) {
		return;
	}
	if (yn) {
		++_own_change;
		for (auto const& o : _sample_rates) {
			if (o.get () != r) {
				o->set_selected (false);
			}
		}
		// The selected format is left alone even if it cannot hold this rate; it then becomes
		// incompatible and complete() is false until one of the two changes.
		_spec->set_sample_rate (r->rate);
		--_own_change;
	}
	changed ();
}

/* the other choices need no list: written as given */
void
ExportFormatManager::select_src_quality (ExportFormatBase::SRCQuality q)
{
	// This setter and those below skip changed(), because their values play no part in
	// compatibility or completeness.
	_spec->set_src_quality (q);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_codec_quality (int q)
{
	_spec->set_codec_quality (q);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_tagging (bool yn)
{
	_spec->set_tag (yn);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_trim_beginning (bool yn)
{
	_spec->set_trim_beginning (yn);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_silence_beginning (AnyTime const& t)
{
	// A zero time means no added silence: the state is then saved with "enabled" false and the
	// description omits "padded".
	_spec->set_silence_beginning (t);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_trim_end (bool yn)
{
	_spec->set_trim_end (yn);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_silence_end (AnyTime const& t)
{
	_spec->set_silence_end (t);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_normalize (bool yn)
{
	_spec->set_normalize (yn);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_normalize_loudness (bool yn)
{
	// Shows in the description only while normalising itself is on.
	_spec->set_normalize_loudness (yn);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_normalize_dbfs (float v)
{
	_spec->set_normalize_dbfs (v);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_normalize_lufs (float v)
{
	_spec->set_normalize_lufs (v);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_normalize_dbtp (float v)
{
	_spec->set_normalize_dbtp (v);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_with_cue (bool yn)
{
	_spec->set_with_cue (yn);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_with_toc (bool yn)
{
	_spec->set_with_toc (yn);
	DescriptionUpdated ();
}

void
ExportFormatManager::select_with_mp4chaps (bool yn)
{
	_spec->set_with_mp4chaps (yn);
	DescriptionUpdated ();
}

void
ExportFormatManager::set_name (std::string const& n)
{
	_spec->set_name (n);
	DescriptionUpdated ();
}

void
ExportFormatManager::set_command (std::string const& c)
{
	// An empty command is saved by leaving its element out.
	_spec->set_command (c);
	DescriptionUpdated ();
}

} // namespace SORREL
