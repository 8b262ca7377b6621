// The cipher tests' encoder, built into this test program as well: pack
// fixtures are made from readable text in the tests.
#include "../cipher/snowreference.cpp"
#include "../cipher/testencoder.cpp"
