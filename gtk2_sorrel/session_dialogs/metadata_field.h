/* MetadataField: one item of the session's metadata record in a metadata
 * dialog: its value as text, the widgets that show and edit it, and the
 * copying between a record and the field. Kinds: one line of text, many
 * lines, a number of decimal digits, an EAN-13 barcode.
 *
 * GUI thread only. The widgets a field makes are managed by the container
 * they are packed into and must go before the field does.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/textview.h>

#include "sorrel/session_metadata.h"

class MetadataField;
typedef std::shared_ptr<MetadataField> MetadataPtr;

class MetadataField
{
public:
	MetadataField (std::string const& field_name);
	virtual ~MetadataField () {}

	virtual MetadataPtr copy () = 0;
	virtual void save_data (SORREL::SessionMetadata& data) const = 0;
	virtual void load_data (SORREL::SessionMetadata const& data) = 0;
	virtual std::string name () { return _name; }
	virtual std::string value () { return _value; }
	virtual Gtk::Widget& name_widget () = 0;
	virtual Gtk::Widget& value_widget () = 0;
	virtual Gtk::Widget& edit_widget () = 0;

protected:
	std::string _name;
	std::string _value;
};

class TextMetadataField : public MetadataField
{
public:
	typedef std::string (SORREL::SessionMetadata::*Getter) () const;
	typedef void (SORREL::SessionMetadata::*Setter) (std::string const&);

	TextMetadataField (Getter getter, Setter setter, std::string const& field_name, unsigned width = 50);
	MetadataPtr copy () override;
	void save_data (SORREL::SessionMetadata& data) const override;
	void load_data (SORREL::SessionMetadata const& data) override;
	Gtk::Widget& name_widget () override;
	Gtk::Widget& value_widget () override;
	Gtk::Widget& edit_widget () override;

protected:
	Getter getter;
	Setter setter;
	Gtk::Label* label = nullptr;
	Gtk::Label* value_label = nullptr;
	Gtk::Entry* entry = nullptr;
	unsigned width;

private:
	void update_value ();
};

class LongTextMetadataField : public TextMetadataField
{
public:
	LongTextMetadataField (Getter getter, Setter setter, std::string const& field_name, unsigned width = 50);
	MetadataPtr copy () override;
	Gtk::Widget& edit_widget () override;

private:
	Gtk::TextView* tview = nullptr;
	void update_value ();
};

class NumberMetadataField : public MetadataField
{
public:
	typedef uint32_t (SORREL::SessionMetadata::*Getter) () const;
	typedef void (SORREL::SessionMetadata::*Setter) (uint32_t);

	NumberMetadataField (Getter getter, Setter setter, std::string const& field_name, unsigned numbers,
			     unsigned width = 50);
	MetadataPtr copy () override;
	void save_data (SORREL::SessionMetadata& data) const override;
	void load_data (SORREL::SessionMetadata const& data) override;
	Gtk::Widget& name_widget () override;
	Gtk::Widget& value_widget () override;
	Gtk::Widget& edit_widget () override;

	/* only the digits count; nothing left reads as 0 */
	uint32_t str_to_uint (std::string const& str) const;
	/* 0 is shown as nothing */
	std::string uint_to_str (uint32_t i) const;

private:
	Getter getter;
	Setter setter;
	Gtk::Label* label = nullptr;
	Gtk::Label* value_label = nullptr;
	Gtk::Entry* entry = nullptr;
	unsigned numbers;
	unsigned width;

	void update_value ();
	static void* status_label_gone (void* field);
};

class EAN13MetadataField : public MetadataField
{
public:
	typedef std::string (SORREL::SessionMetadata::*Getter) () const;
	typedef void (SORREL::SessionMetadata::*Setter) (std::string const&);

	EAN13MetadataField (Getter getter, Setter setter, std::string const& field_name, unsigned width = 13);
	~EAN13MetadataField () override;
	MetadataPtr copy () override;
	void save_data (SORREL::SessionMetadata& data) const override;
	void load_data (SORREL::SessionMetadata const& data) override;
	Gtk::Widget& name_widget () override;
	Gtk::Widget& value_widget () override;
	Gtk::Widget& edit_widget () override;

	/* the page packs it; the container it goes into owns it. One that was
	 * never packed (the importer's copies) goes with the field. */
	Gtk::Label* status_label;
	void update_status ();

	std::string numeric_string (std::string const& str) const;

private:
	Getter getter;
	Setter setter;
	Gtk::Label* label = nullptr;
	Gtk::Label* value_label = nullptr;
	Gtk::Entry* entry = nullptr;
	unsigned width;

	void update_value ();
	static void* status_label_gone (void* field);
};
