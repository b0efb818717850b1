/*
 * Stores the settings of one export format, turns them into XML and back, and sums them up in a
 * line of text. Reading works on a copy that replaces the object once the whole document has
 * passed its checks, so a refused document leaves the settings as they were and sets only the
 * error text. Enum values are saved by name, which is why the names must be registered before any
 * state is read or written. The small helpers report unreadable values, and set_state() turns
 * these reports into messages.
 */
#include "sorrel/export_format_specification.h"

#include <cmath>
#include <sstream>

#include "kiln/enumwriter.h"
#include "kiln/xml++.h"

namespace SORREL {

namespace {

// False covers a missing node, a missing property and an unknown name alike. In these cases the
// value is left as it was.
template <typename T>
bool
read_enum (XMLNode const* node, char const* prop, T& value)
{
	std::string s;
	if (!node || !node->get_property (prop, s)) {
		return false;
	}
	try {
		value = Kiln::EnumWriter::instance ().read<T> (s);
	} catch (Kiln::unknown_enumeration const&) {
		return false;
	}
	return true;
}

bool
read_bool (XMLNode const* node, char const* prop, bool& value)
{
	std::string s;
	if (!node || !node->get_property (prop, s)) {
		return false;
	}
	// Only these exact lower-case spellings count, so "True" is refused rather than guessed at.
	if (s == "true" || s == "1" || s == "yes") {
		value = true;
	} else if (s == "false" || s == "0" || s == "no") {
		value = false;
	} else {
		return false;
	}
	return true;
}

/* absent: the value stays; present but unreadable: false */
bool
flag (XMLNode const* node, char const* prop, bool& value)
{
	return !node || !node->property (prop) || read_bool (node, prop, value);
}

// Follows the same rule as flag(): absence is fine, unreadable text is not.
template <typename T>
bool
number (XMLNode const* node, char const* prop, T& value)
{
	return !node || !node->property (prop) || node->get_property (prop, value);
}

bool
finite_in (float v, float lo, float hi)
{
	// Text that parses as NaN or infinity is refused as well, and both ends of the range are
	// allowed.
	return std::isfinite (v) && v >= lo && v <= hi;
}

// Looks an option up by its name, so the order of the options in the document does not matter.
// With duplicates the first one wins.
XMLNode const*
option_node (XMLNode const* options, std::string const& name)
{
	if (!options) {
		return nullptr;
	}
	for (XMLNode const* n : options->children ("Option")) {
		if (n->has_property_with_value ("name", name)) {
			return n;
		}
	}
	return nullptr;
}

char const*
yes_no (bool yn)
{
	return yn ? "true" : "false";
}

} // namespace

void
ExportFormatBase::register_export_enums ()
{
	Kiln::EnumWriter& ew = Kiln::EnumWriter::instance ();
	// One enum stands for the whole group, so all of them must go on being registered together in
	// this function.
	if (ew.is_registered (typeid (SampleFormat).name ())) {
		return;
	}
	ew.register_distinct (typeid (Type).name (), { T_None, T_Sndfile }, { "T_None", "T_Sndfile" });
	ew.register_distinct (typeid (FormatId).name (), { F_None, F_WAV, F_AIFF, F_FLAC, F_Ogg, F_MP3 },
			      { "F_None", "F_WAV", "F_AIFF", "F_FLAC", "F_Ogg", "F_MP3" });
	ew.register_distinct (typeid (SampleFormat).name (),
			      { SF_None, SF_8, SF_16, SF_24, SF_32, SF_U8, SF_Float, SF_Double },
			      { "SF_None", "SF_8", "SF_16", "SF_24", "SF_32", "SF_U8", "SF_Float", "SF_Double" });
	ew.register_distinct (typeid (DitherType).name (), { D_None, D_Rect, D_Tri, D_Shaped },
			      { "D_None", "D_Rect", "D_Tri", "D_Shaped" });
	ew.register_distinct (typeid (SRCQuality).name (),
			      { SRC_SincBest, SRC_SincMedium, SRC_SincFast, SRC_ZeroOrderHold, SRC_Linear },
			      { "SRC_SincBest", "SRC_SincMedium", "SRC_SincFast", "SRC_ZeroOrderHold", "SRC_Linear" });
}

ExportFormatSpecification::ExportFormatSpecification ()
{
	register_export_enums ();
}

// Lets set_state() store the reason and return -1 in a single statement.
int
ExportFormatSpecification::fail (std::string const& what)
{
	_error = what;
	return -1;
}

int
ExportFormatSpecification::set_state (XMLNode const& root)
{
	register_export_enums ();
	_error.clear ();

	if (root.name () != "ExportFormatSpecification") {
		return fail ("not an export format: <" + root.name () + ">");
	}

	/* Read into a copy so that a bad document changes nothing. */
	ExportFormatSpecification s (*this);

	root.get_property ("name", s._name);
	root.get_property ("id", s._id);
	root.get_property ("analyse", s._analyse);
	/* no <Command> is written for an empty one, so its absence clears it */
	s._command.clear ();
	if (XMLNode const* cmd = root.child ("Command")) {
		cmd->get_property ("value", s._command);
	}

	XMLNode const* enc = root.child ("Encoding");
	if (!enc) {
		return fail ("export format without <Encoding>");
	}
	// Both are required, unlike most settings below, which keep their present value when their
	// element is absent.
	if (!read_enum (enc, "id", s._format_id) || !read_enum (enc, "type", s._type)) {
		return fail ("unknown export file type");
	}
	if (s._format_id == F_None || s._type != T_Sndfile) {
		return fail ("unknown export file type");
	}
	enc->get_property ("extension", s._extension);
	enc->get_property ("name", s._format_name);
	enc->get_property ("channel-limit", s._channel_limit);

	if (XMLNode const* sr = root.child ("SampleRate")) {
		// Read into a signed 64-bit value so that a negative or oversized number meets the range
		// test before it is narrowed. Zero is allowed and stands for the session rate in
		// description().
		int64_t rate = 0;
		if (!sr->get_property ("rate", rate) || rate < 0 || rate > 768000) {
			return fail ("invalid export sample rate");
		}
		s._sample_rate = (uint32_t) rate;
	}

	if (XMLNode const* q = root.child ("SRCQuality")) {
		if (!read_enum (q, "quality", s._src_quality)) {
			return fail ("unknown sample-rate conversion quality");
		}
	}

	XMLNode const* opts = root.child ("EncodingOptions");
	if (XMLNode const* o = option_node (opts, "sample-format")) {
		if (!read_enum (o, "value", s._sample_format)) {
			return fail ("unknown export sample format");
		}
	}
	if (XMLNode const* o = option_node (opts, "dithering")) {
		if (!read_enum (o, "value", s._dither_type)) {
			return fail ("unknown dither type");
		}
	}
	// The results are gathered so that one message serves all three flags. A missing option is no
	// error and keeps its value.
	bool flags_ok = true;
	if (XMLNode const* o = option_node (opts, "tag-metadata")) {
		flags_ok &= read_bool (o, "value", s._tag);
	}
	if (XMLNode const* o = option_node (opts, "tag-support")) {
		flags_ok &= read_bool (o, "value", s._tag_support);
	}
	if (XMLNode const* o = option_node (opts, "broadcast-info")) {
		flags_ok &= read_bool (o, "value", s._broadcast_info);
	}
	if (!flags_ok) {
		return fail ("an encoding option that is neither true nor false");
	}
	if (XMLNode const* o = option_node (opts, "codec-quality")) {
		// The lower limit lets in -1, which the format manager writes when the codec lacks the
		// quality set before.
		if (!o->get_property ("value", s._codec_quality) || s._codec_quality < -1 || s._codec_quality > 100) {
			return fail ("invalid codec quality");
		}
	}

	if (XMLNode const* cd = root.child ("CDMarkers")) {
		if (!flag (cd, "cue", s._with_cue) || !flag (cd, "toc", s._with_toc) ||
		    !flag (cd, "mp4chaps", s._with_mp4chaps)) {
			return fail ("a CD marker file choice that is neither true nor false");
		}
	}

	if (XMLNode const* proc = root.child ("Processing")) {
		if (XMLNode const* n = proc->child ("Normalize")) {
			if (!flag (n, "enabled", s._normalize) || !flag (n, "loudness", s._normalize_loudness)) {
				return fail ("a normalising choice that is neither true nor false");
			}
			// The range test runs after all three reads and also covers targets the document left
			// out. A target of -1 passes; 0.5 is refused.
			if (!number (n, "target", s._normalize_dbfs) || !number (n, "lufs", s._normalize_lufs) ||
			    !number (n, "dbtp", s._normalize_dbtp) || !finite_in (s._normalize_dbfs, -90.f, 0.f) ||
			    !finite_in (s._normalize_lufs, -90.f, 0.f) || !finite_in (s._normalize_dbtp, -90.f, 0.f)) {
				return fail ("invalid normalising target");
			}
		}
		if (XMLNode const* sil = proc->child ("Silence")) {
			// References into the copy let one loop serve both ends of the file, so a failure at
			// "End" also discards what was read for "Start".
			struct Side {
				char const* name;
				bool& trim;
				AnyTime& silence;
			} sides[] = { { "Start", s._trim_beginning, s._silence_beginning },
				      { "End", s._trim_end, s._silence_end } };
			for (auto& side : sides) {
				XMLNode const* n = sil->child (side.name);
				if (!n) {
					continue;
				}
				// Silence counts as not wanted unless the document says so.
				bool add = false;
				if (!flag (n->child ("Trim"), "enabled", side.trim) ||
				    !flag (n->child ("Add"), "enabled", add)) {
					return fail ("a silence choice that is neither true nor false");
				}
				XMLNode const* d = n->child ("Add") ? n->child ("Add")->child ("Duration") : nullptr;
				if (add && !d) {
					return fail ("added silence without its duration");
				}
				// Cleared first, since the copy may carry silence from earlier settings. With
				// "Add" disabled and a valid duration given, the result is zero silence.
				side.silence = AnyTime ();
				std::string why;
				/* read also when unticked, so a damaged one is refused; only a ticked one adds */
				AnyTime t;
				if (d && !t.read_state (*d, why)) {
					return fail (why);
				}
				if (add) {
					side.silence = t;
				}
			}
		}
	}

	// The copy is assigned as a whole, so this must be the last step, after every check has
	// passed.
	s._error.clear ();
	*this = s;
	return 0;
}

// Sets the type, id, extension and name together so that they cannot disagree. An id missing from
// the table, such as F_None, changes nothing.
void
ExportFormatSpecification::set_format_id (FormatId id)
{
	static const struct {
		FormatId id;
		char const* extension;
		char const* name;
	} types[] = {
		{ F_WAV, "wav", "WAV" },        { F_AIFF, "aiff", "AIFF" }, { F_FLAC, "flac", "FLAC" },
		{ F_Ogg, "ogg", "Ogg Vorbis" }, { F_MP3, "mp3", "MP3" },
	};
	for (auto const& t : types) {
		if (t.id == id) {
			_type = T_Sndfile;
			_format_id = id;
			_extension = t.extension;
			_format_name = t.name;
		}
	}
}

// The tree is allocated here and nothing in this object keeps it, so it passes to the caller.
XMLNode&
ExportFormatSpecification::get_state () const
{
	Kiln::EnumWriter& ew = Kiln::EnumWriter::instance ();
	XMLNode* root = new XMLNode ("ExportFormatSpecification");
	root->set_property ("name", _name);
	root->set_property ("id", _id);
	root->set_property ("analyse", _analyse);

	if (!_command.empty ()) {
		root->add_child ("Command")->set_property ("value", _command);
	}

	XMLNode* enc = root->add_child ("Encoding");
	// The names written here are those set_state() looks up, so renaming a registered value would
	// make saved formats unreadable.
	enc->set_property ("id", ew.write (_format_id));
	enc->set_property ("type", ew.write (_type));
	enc->set_property ("extension", _extension);
	enc->set_property ("name", _format_name);
	enc->set_property ("has-sample-format", "true");
	enc->set_property ("channel-limit", _channel_limit);

	root->add_child ("SampleRate")->set_property ("rate", _sample_rate);
	root->add_child ("SRCQuality")->set_property ("quality", ew.write (_src_quality));

	XMLNode* opts = root->add_child ("EncodingOptions");
	auto add_option = [opts] (char const* name, std::string const& value) {
		XMLNode* o = opts->add_child ("Option");
		o->set_property ("name", name);
		o->set_property ("value", value);
	};
	add_option ("sample-format", ew.write (_sample_format));
	add_option ("dithering", ew.write (_dither_type));
	add_option ("tag-metadata", yes_no (_tag));
	add_option ("tag-support", yes_no (_tag_support));
	add_option ("broadcast-info", yes_no (_broadcast_info));
	add_option ("codec-quality", std::to_string (_codec_quality));

	XMLNode* cd = root->add_child ("CDMarkers");
	cd->set_property ("cue", yes_no (_with_cue));
	cd->set_property ("toc", yes_no (_with_toc));
	cd->set_property ("mp4chaps", yes_no (_with_mp4chaps));

	XMLNode* proc = root->add_child ("Processing");
	XMLNode* norm = proc->add_child ("Normalize");
	norm->set_property ("enabled", yes_no (_normalize));
	norm->set_property ("target", _normalize_dbfs);
	norm->set_property ("loudness", yes_no (_normalize_loudness));
	norm->set_property ("lufs", _normalize_lufs);
	norm->set_property ("dbtp", _normalize_dbtp);
	XMLNode* sil = proc->add_child ("Silence");
	// The "enabled" value is derived from the duration, as the object stores no separate switch.
	// The duration is written even when it is zero, and set_state() reads that back as no silence.
	auto add_side = [sil] (char const* name, bool trim, AnyTime const& silence) {
		XMLNode* n = sil->add_child (name);
		n->add_child ("Trim")->set_property ("enabled", yes_no (trim));
		XMLNode* add = n->add_child ("Add");
		add->set_property ("enabled", yes_no (silence.not_zero ()));
		silence.add_state (*add, "Duration");
	};
	add_side ("Start", _trim_beginning, _silence_beginning);
	add_side ("End", _trim_end, _silence_end);
	return *root;
}

std::string
ExportFormatSpecification::description (bool include_name) const
{
	std::ostringstream o;
	if (include_name) {
		o << _name << ": ";
	}
	o << _format_name;
	// For these two formats the stored depth is only what the encoder is fed, so naming it would
	// mislead.
	if (_format_id != F_Ogg && _format_id != F_MP3) {
		static const char* depths[] = { "",       "8-bit",          "16-bit", "24-bit",
						"32-bit", "8-bit unsigned", "float",  "double" };
		// The cast turns a negative value into a very large one, so a single comparison guards
		// both ends of the table. The entries must stay in the numeric order of the enum.
		if ((unsigned) _sample_format < sizeof (depths) / sizeof (depths[0])) {
			o << " " << depths[_sample_format];
		}
	}
	if (_sample_rate) {
		o << " " << _sample_rate << " Hz";
	} else {
		o << " session rate";
	}
	if (_normalize) {
		// Loudness is mentioned only when normalising is on; set alone it leaves no trace in the
		// text.
		o << (_normalize_loudness ? ", normalised (loudness)" : ", normalised");
	}
	if (_dither_type != D_None) {
		o << ", dithered";
	}
	if (_trim_beginning || _trim_end) {
		o << ", trimmed";
	}
	// Silence at either end is enough, and the lengths are not shown.
	if (_silence_beginning.not_zero () || _silence_end.not_zero ()) {
		o << ", padded";
	}
	if (_with_cue) {
		o << ", CUE";
	}
	if (_with_toc) {
		o << ", TOC";
	}
	return o.str ();
}

} // namespace SORREL
