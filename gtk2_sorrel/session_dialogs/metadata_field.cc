/*
 * Ties one item of the metadata record to its widgets through a getter and a setter held as member
 * pointers, so one class serves many items. Data goes from the record through load_data into the
 * value text, from there into the widgets, back through update_value on each edit, and out through
 * save_data. The value text is what gets saved, never the widget's contents directly. The number
 * and barcode kinds also clean what is typed, and the barcode kind keeps a status label up to
 * date.
 */
#include "session_dialogs/metadata_field.h"

#include <sstream>

#include <kiln/compose.h>

#include "config/i18n.h"

namespace {

// Removes the first non-digit until none is left, so "12-3a4" becomes "1234"; a text without
// digits becomes empty.
std::string
digits_only (std::string const& str)
{
	std::string s = str;
	std::string::size_type i;
	while ((i = s.find_first_not_of ("1234567890")) != std::string::npos) {
		s.erase (i, 1);
	}
	return s;
}

// Makes a new managed label on every call and leaves its address in keep, replacing the earlier
// one. The caller has to pack it, as the container is what frees it.
Gtk::Label&
make_name_label (std::string const& name, Gtk::Label*& keep)
{
	keep = Gtk::manage (new Gtk::Label (name + ":"));
	keep->set_alignment (1.0, 0.0);
	return *keep;
}

Gtk::Label&
make_value_label (std::string const& value, Gtk::Label*& keep)
{
	keep = Gtk::manage (new Gtk::Label (value));
	return *keep;
}

} // namespace

MetadataField::MetadataField (std::string const& field_name)
	: _name (field_name)
{
}

/* ---- one line of text ---- */

TextMetadataField::TextMetadataField (Getter g, Setter s, std::string const& field_name, unsigned w)
	: MetadataField (field_name)
	, getter (g)
	, setter (s)
	, width (w)
{
}

// The copy has the same accessors and width but no value and no widgets; load_data has to fill it.
MetadataPtr
TextMetadataField::copy ()
{
	return MetadataPtr (new TextMetadataField (getter, setter, _name, width));
}

void
TextMetadataField::save_data (SORREL::SessionMetadata& data) const
{
	(data.*setter) (_value);
}

void
TextMetadataField::load_data (SORREL::SessionMetadata const& data)
{
	_value = (data.*getter) ();
	// The entry exists only after edit_widget has run; before that the value alone is set, and
	// edit_widget picks it up later.
	if (entry) {
		entry->set_text (_value);
	}
}

Gtk::Widget&
TextMetadataField::name_widget ()
{
	return make_name_label (_name, label);
}

Gtk::Widget&
TextMetadataField::value_widget ()
{
	return make_value_label (_value, value_label);
}

Gtk::Widget&
TextMetadataField::edit_widget ()
{
	entry = Gtk::manage (new Gtk::Entry ());
	entry->set_text (_value);
	entry->set_width_chars (width);
	// Connected after the first set_text, so filling the entry does not count as an edit. The slot
	// holds a bare pointer to this field, which is not trackable, so an entry that outlived the
	// field would call into freed memory.
	entry->signal_changed ().connect (sigc::mem_fun (*this, &TextMetadataField::update_value));
	return *entry;
}

void
TextMetadataField::update_value ()
{
	_value = entry->get_text ();
}

/* ---- many lines ---- */

LongTextMetadataField::LongTextMetadataField (Getter g, Setter s, std::string const& field_name, unsigned w)
	: TextMetadataField (g, s, field_name, w)
{
}

MetadataPtr
LongTextMetadataField::copy ()
{
	return MetadataPtr (new LongTextMetadataField (getter, setter, _name, width));
}

// Uses a text view in place of the base's entry, which stays null here. The view takes the value
// as it stands now, so load_data belongs before this call.
Gtk::Widget&
LongTextMetadataField::edit_widget ()
{
	tview = Gtk::manage (new Gtk::TextView ());
	tview->get_buffer ()->set_text (_value);
	tview->set_wrap_mode (Gtk::WRAP_WORD);
	tview->set_size_request (-1, 400);
	tview->set_editable (true);
	// update_value is not virtual: this class's own version must be named, since the base's reads
	// the entry.
	tview->get_buffer ()->signal_changed ().connect (sigc::mem_fun (*this, &LongTextMetadataField::update_value));
	return *tview;
}

void
LongTextMetadataField::update_value ()
{
	Glib::RefPtr<Gtk::TextBuffer> b = tview->get_buffer ();
	_value = b->get_text (b->begin (), b->end (), true);
}

/* ---- numbers ---- */

NumberMetadataField::NumberMetadataField (Getter g, Setter s, std::string const& field_name, unsigned n, unsigned w)
	: MetadataField (field_name)
	, getter (g)
	, setter (s)
	, numbers (n)
	, width (w)
{
}

MetadataPtr
NumberMetadataField::copy ()
{
	return MetadataPtr (new NumberMetadataField (getter, setter, _name, numbers, width));
}

// An empty text is stored as 0, the counterpart of load_data showing 0 as nothing.
void
NumberMetadataField::save_data (SORREL::SessionMetadata& data) const
{
	(data.*setter) (str_to_uint (_value));
}

void
NumberMetadataField::load_data (SORREL::SessionMetadata const& data)
{
	_value = uint_to_str ((data.*getter) ());
	if (entry) {
		entry->set_text (_value);
	}
}

Gtk::Widget&
NumberMetadataField::name_widget ()
{
	return make_name_label (_name, label);
}

Gtk::Widget&
NumberMetadataField::value_widget ()
{
	return make_value_label (_value, value_label);
}

Gtk::Widget&
NumberMetadataField::edit_widget ()
{
	entry = Gtk::manage (new Gtk::Entry ());
	entry->set_text (_value);
	entry->set_width_chars (width);
	// Limits the length of the text, not the size of the number.
	entry->set_max_length (numbers);
	entry->signal_changed ().connect (sigc::mem_fun (*this, &NumberMetadataField::update_value));
	return *entry;
}

// Passes the text through a number and back, which drops other characters and leading zeros: "007"
// becomes "7", and a lone "0" empties the entry.
void
NumberMetadataField::update_value ()
{
	/* setting the same text again raises no change: this ends after one pass */
	_value = uint_to_str (str_to_uint (entry->get_text ()));
	entry->set_text (_value);
}

uint32_t
NumberMetadataField::str_to_uint (std::string const& str) const
{
	std::istringstream s (digits_only (str));
	// The zero matters for an empty text, where the read stops before it touches i. A number too
	// large for 32 bits reads as 4294967295.
	uint32_t i = 0;
	s >> i;
	return i;
}

std::string
NumberMetadataField::uint_to_str (uint32_t i) const
{
	return i == 0 ? std::string () : std::to_string (i);
}

/* ---- EAN-13 barcodes ---- */

EAN13MetadataField::EAN13MetadataField (Getter g, Setter s, std::string const& field_name, unsigned w)
	: MetadataField (field_name)
	, status_label (Gtk::manage (new Gtk::Label ("")))
	, getter (g)
	, setter (s)
	, width (w)
{
	/* a container may free the label before the field goes */
	status_label->add_destroy_notify_callback (this, &EAN13MetadataField::status_label_gone);
}

// Frees the label only if no container holds it. A packed label can outlive the field, so the
// callback is taken off first; otherwise the label's end would write into a destroyed field.
EAN13MetadataField::~EAN13MetadataField ()
{
	if (!status_label) {
		return;
	}
	status_label->remove_destroy_notify_callback (this);
	if (!status_label->get_parent ()) {
		delete status_label;
	}
}

// Runs when the label is destroyed before the field. Clearing the pointer keeps update_status and
// the destructor away from it.
void*
EAN13MetadataField::status_label_gone (void* field)
{
	static_cast<EAN13MetadataField*> (field)->status_label = nullptr;
	return nullptr;
}

// The copy makes its own status label, which its destructor deletes if nobody packs it.
MetadataPtr
EAN13MetadataField::copy ()
{
	return MetadataPtr (new EAN13MetadataField (getter, setter, _name, width));
}

// Stores the text whatever the status label says: a wrong check digit or length is reported but
// does not stop the save.
void
EAN13MetadataField::save_data (SORREL::SessionMetadata& data) const
{
	(data.*setter) (_value);
}

void
EAN13MetadataField::load_data (SORREL::SessionMetadata const& data)
{
	_value = (data.*getter) ();
	if (entry) {
		entry->set_text (_value);
	}
	// Called directly because without an entry, or with its text unchanged, no change signal would
	// bring the status up to date.
	update_status ();
}

Gtk::Widget&
EAN13MetadataField::name_widget ()
{
	return make_name_label (_name, label);
}

Gtk::Widget&
EAN13MetadataField::value_widget ()
{
	return make_value_label (_value, value_label);
}

Gtk::Widget&
EAN13MetadataField::edit_widget ()
{
	entry = Gtk::manage (new Gtk::Entry ());
	entry->set_text (_value);
	entry->set_width_chars (width);
	entry->set_max_length (13);
	entry->signal_changed ().connect (sigc::mem_fun (*this, &EAN13MetadataField::update_value));
	return *entry;
}

void
EAN13MetadataField::update_value ()
{
	_value = numeric_string (entry->get_text ());
	entry->set_text (_value);
	update_status ();
}

std::string
EAN13MetadataField::numeric_string (std::string const& str) const
{
	return digits_only (str);
}

// Checks the 13th digit against the first twelve, weighted 1 and 3 in turn from the left. For
// 1234567890128 the sums are 26 and 3 * 22 = 66, together 92; the remainder is 2, so 8 is expected
// and the last digit agrees.
void
EAN13MetadataField::update_status ()
{
	if (!status_label) {
		return;
	}
	const size_t len = _value.size ();
	if (len == 13) {
		int sum = 0;
		for (int i = 0; i < 12; ++i) {
			const int d = (signed char) (_value[i] - '0');
			sum += (i % 2 == 0) ? d : 3 * d;
		}
		const int r = sum % 10;
		// A remainder of 0 needs its own case, as 10 - 0 would not be a single digit.
		const int expected = (r == 0) ? 0 : 10 - r;
		const int last = (signed char) (_value[12] - '0');
		if (last == expected) {
			status_label->set_markup (string_compose ("<span color=\"green\">%1: %2</span>",
								  _ ("EAN Check digit OK"), expected));
		} else {
			status_label->set_markup (string_compose ("<span color=\"#ffa755\">%1: %2 (%3 %4)</span>",
								  _ ("EAN Check digit error"), last, _ ("expected"),
								  expected));
		}
	} else if (len == 0) {
		// An empty barcode is allowed and shows no message.
		status_label->set_text ("");
	} else {
		// set_markup parses its text, so the less-than sign has to be written as an entity.
		status_label->set_markup (
			string_compose ("<span color=\"#ffa755\">%1: %2 (&lt;13)</span>", _ ("EAN Length error"), len));
	}
}
