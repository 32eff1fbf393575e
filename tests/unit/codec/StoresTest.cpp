// The in-flight packet store and the QoS 2 message store.

#include "mqtt/uMQTTComps.h"
#include "tests/unit/codec/CodecSupport.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using CodecTest::xHexF;

namespace {

class PacketStore : public ::testing::Test
{
protected:
    TMQTTPacketStore xStore;
    const QByteArray xPub1 = xHexF("32 06 0001 61 0005");
    const QByteArray xPub2 = xHexF("32 06 0001 62 0005");
};

TEST_F(PacketStore, AddKeepsTheBytesAndSettings)
{
    TMQTTPacket* p = xStore.AddPacket(5, xPub1, 2, 60);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(xStore.Count(), 1);
    EXPECT_EQ(xStore.GetItem(0), p);
    EXPECT_EQ(p->ID, 5);
    EXPECT_EQ(p->Msg, xPub1);
    EXPECT_EQ(p->Retries, 2);
    EXPECT_EQ(p->Counter, 60u);
    EXPECT_TRUE(p->Publishing);
    EXPECT_TRUE(p->Stamp.isValid());
}

TEST_F(PacketStore, GetItemOutOfRangeGivesNone)
{
    xStore.AddPacket(1, xPub1, 0, 0);
    EXPECT_EQ(xStore.GetItem(-1), nullptr);
    EXPECT_EQ(xStore.GetItem(1), nullptr);
    EXPECT_NE(xStore.GetItem(0), nullptr);
}

TEST_F(PacketStore, SetItemReplacesInRangeOnly)
{
    TMQTTPacket* pOld = xStore.AddPacket(1, xPub1, 0, 0);
    auto xNew = std::make_unique<TMQTTPacket>();
    xStore.SetItem(1, xNew.get());
    xStore.SetItem(-1, xNew.get());
    EXPECT_EQ(xStore.Count(), 1);
    EXPECT_EQ(xStore.GetItem(0), pOld);

    xStore.SetItem(0, xNew.release());
    EXPECT_NE(xStore.GetItem(0), pOld);
    delete pOld; // the replaced entry is ours now
}

// Same identifier twice (A, then B): lookup finds A, deletion takes B.
TEST_F(PacketStore, DuplicateIdentifiers)
{
    TMQTTPacket* pA = xStore.AddPacket(5, xPub1, 0, 0);
    TMQTTPacket* pB = xStore.AddPacket(5, xPub2, 0, 0);
    EXPECT_EQ(xStore.GetPacket(5), pA);
    xStore.DelPacket(5);
    ASSERT_EQ(xStore.Count(), 1);
    // A missing entry fails the case instead of crashing the test program.
    const TMQTTPacket* pLeft = xStore.GetItem(0);
    ASSERT_NE(pLeft, nullptr);
    EXPECT_EQ(pLeft, pA);
    EXPECT_EQ(pLeft->Msg, xPub1);
    (void)pB;
}

TEST_F(PacketStore, DeleteOfAnUnknownIdentifierChangesNothing)
{
    TMQTTPacket* p = xStore.AddPacket(5, xPub1, 0, 0);
    xStore.DelPacket(6);
    EXPECT_EQ(xStore.Count(), 1);
    EXPECT_EQ(xStore.GetItem(0), p);
    EXPECT_EQ(xStore.GetPacket(6), nullptr);
}

TEST_F(PacketStore, RemoveHandsTheEntryBack)
{
    xStore.AddPacket(1, xPub1, 0, 0);
    TMQTTPacket* p = xStore.AddPacket(2, xPub2, 0, 0);
    xStore.Remove(p);
    EXPECT_EQ(xStore.Count(), 1);
    EXPECT_EQ(xStore.GetPacket(2), nullptr);
    EXPECT_EQ(p->Msg, xPub2); // still alive: ours to free
    delete p;
    TMQTTPacket xOther;
    xStore.Remove(&xOther); // not stored: nothing happens
    EXPECT_EQ(xStore.Count(), 1);
}

// Copies are independent: the client sets the DUP bit in a stored packet's bytes.
TEST_F(PacketStore, AssignMakesIndependentCopies)
{
    TMQTTPacket* pSrc = xStore.AddPacket(5, xPub1, 3, 60);
    pSrc->Publishing = false;
    TMQTTPacketStore xCopy;
    xCopy.AddPacket(9, xPub2, 0, 0);
    xCopy.Assign(xStore);
    ASSERT_EQ(xCopy.Count(), 1);
    TMQTTPacket* pDst = xCopy.GetItem(0);
    EXPECT_NE(pDst, pSrc);
    EXPECT_EQ(pDst->ID, 5);
    EXPECT_EQ(pDst->Retries, 3);
    EXPECT_EQ(pDst->Counter, 60u);
    EXPECT_FALSE(pDst->Publishing);
    EXPECT_EQ(pDst->Stamp, pSrc->Stamp);
    pDst->Msg[0] = static_cast<char>(pDst->Msg[0] | 0x08);
    EXPECT_EQ(pSrc->Msg, xPub1);
    EXPECT_EQ(static_cast<quint8>(pDst->Msg[0]), 0x3A);

    // Nor does the source follow changes of the buffer it was given.
    QByteArray xMine = xPub1;
    TMQTTPacket* p = xStore.AddPacket(6, xMine, 0, 0);
    xMine[0] = 'X';
    EXPECT_EQ(p->Msg, xPub1);
}

TEST_F(PacketStore, AddFromABufferAtItsEndCopiesAllOfIt)
{
    QByteArray xBytes = xPub1;
    QBuffer xBuf(&xBytes);
    ASSERT_TRUE(xBuf.open(QIODevice::ReadOnly));
    xBuf.seek(xBuf.size());
    TMQTTPacket* p = xStore.AddPacket(5, xBuf, 0, 0);
    EXPECT_EQ(p->Msg, xPub1);
    EXPECT_TRUE(xBuf.atEnd());
}

TEST_F(PacketStore, ClearEmpties)
{
    xStore.AddPacket(1, xPub1, 0, 0);
    xStore.AddPacket(2, xPub2, 0, 0);
    xStore.Clear();
    EXPECT_EQ(xStore.Count(), 0);
    xStore.Assign(xStore); // self-assignment keeps the (empty) store
    EXPECT_EQ(xStore.Count(), 0);
}

TEST(MessageStore, AddGetDelAndAssign)
{
    TMQTTMessageStore xStore;
    TMQTTMessage* pA = xStore.AddMsg(7, u"a/b"_s, u"12.5"_s, qtEXACTLY_ONCE, 1, 2, true);
    TMQTTMessage* pB = xStore.AddMsg(7, u"a/c"_s, u"x"_s, qtEXACTLY_ONCE, 0, 0, false);
    EXPECT_EQ(pA->Topic, u"a/b"_s);
    EXPECT_EQ(pA->Message, u"12.5"_s);
    EXPECT_EQ(pA->Qos, qtEXACTLY_ONCE);
    EXPECT_EQ(pA->Retries, 1);
    EXPECT_EQ(pA->Counter, 2u);
    EXPECT_TRUE(pA->Retained);
    EXPECT_EQ(pA->LastUsed, pA->Stamp);
    EXPECT_EQ(xStore.GetMsg(7), pA);
    EXPECT_EQ(xStore.GetMsg(8), nullptr);
    EXPECT_EQ(xStore.GetItem(2), nullptr);

    TMQTTMessageStore xCopy;
    xCopy.Assign(xStore);
    ASSERT_EQ(xCopy.Count(), 2);
    TMQTTMessage* pCopyA = xCopy.GetItem(0);
    TMQTTMessage* pCopyB = xCopy.GetItem(1);
    ASSERT_NE(pCopyA, nullptr);
    ASSERT_NE(pCopyB, nullptr);
    pCopyA->Message = u"changed"_s;
    EXPECT_EQ(pA->Message, u"12.5"_s);
    EXPECT_EQ(pCopyB->Topic, u"a/c"_s);

    xStore.DelMsg(7);
    ASSERT_EQ(xStore.Count(), 1);
    EXPECT_EQ(xStore.GetItem(0), pA);
    (void)pB;
    xStore.Remove(pA);
    EXPECT_EQ(xStore.Count(), 0);
    delete pA;
}

} // namespace
