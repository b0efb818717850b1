/* Tessera::TimeConverter: converts times between two representations (a
   position on the timeline and one in another unit); IdentityConverter
   converts by plain value conversion. Pure: any thread. */

#ifndef TESSERA_TIME_CONVERTER_H
#define TESSERA_TIME_CONVERTER_H

namespace Tessera {

template <typename A, typename B>
class TimeConverter
{
public:
	virtual ~TimeConverter () {}
	virtual B to (A a) const = 0;
	virtual A from (B b) const = 0;
};

template <typename A, typename B>
class IdentityConverter : public TimeConverter<A, B>
{
public:
	B to (A a) const override { return static_cast<B> (a); }
	A from (B b) const override { return static_cast<A> (b); }
};

} // namespace Tessera

#endif
