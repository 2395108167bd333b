-- The pharmacy's main database (datMain.mdb, SQLite): the tables the update links to or writes
-- besides the price master and the products, which live in datRefer.mdb.
-- Dates compared as numbers are INTEGER (YYYYMMDD); text dates are TEXT; money is REAL.

CREATE TABLE "사용약품" (
  "상품코드" TEXT PRIMARY KEY NOT NULL,
  "상품명" TEXT,
  "제조회사" TEXT,
  "약어" TEXT,
  "바코드" TEXT,
  "바코드출력여부" INTEGER,
  "최근매입가" REAL,
  "판매가" REAL,
  "상품유형구분" TEXT,
  "상품가격구분" TEXT,
  "취급단위" TEXT,
  "적정재고" REAL,
  "이월재고" REAL,
  "이월일자" TEXT,
  "재고관리여부" INTEGER,
  "관리메모" TEXT,
  "상품위치" TEXT,
  "성분코드" TEXT,
  "연합회코드" TEXT,
  "기준일자1" TEXT,
  "기준일자2" TEXT,
  "약가1" REAL,
  "약가2" REAL,
  "복용구분" INTEGER,
  "상용투약량" REAL,
  "가중평균가" REAL,
  "향정약품구분" INTEGER,
  "약품구분" TEXT,
  "사용구분" INTEGER,
  "코드구분" INTEGER,
  "사용자설정" TEXT,
  "설정일자" TEXT,
  "급여구분" TEXT,
  "바코드2" TEXT,
  "바코드구분" INTEGER,
  "팩단위관리" INTEGER,
  "DUR여부" TEXT,
  "제한연령" TEXT,
  "연령구분" TEXT,
  "저가약대체" TEXT,
  "임의조제" TEXT,
  "표준코드" TEXT,
  "차액제외" INTEGER,
  "정리명" TEXT,
  "청구규격" REAL
);

CREATE TABLE "갱신정보" (
  "날짜" TEXT,
  "구분" TEXT,
  "참고" TEXT
);

CREATE TABLE "상품설정이력" (
  "상품코드" TEXT,
  "연합회코드" TEXT,
  "설정일자" TEXT,
  "사용자설정" TEXT,
  "일련번호" INTEGER,
  "약가" REAL,
  "급여구분" TEXT,
  "비고" TEXT,
  "비고2" TEXT
);

CREATE TABLE "DBF원료약가" (
  "코드" TEXT,
  "적용시작일" INTEGER,
  "적용종료일" INTEGER,
  "약품명" TEXT,
  "규격단위" TEXT,
  "업소명" TEXT,
  "상한가" REAL,
  "저가가산금" REAL,
  "급여구분" TEXT,
  "약품구분" TEXT,
  "주성분코드" TEXT,
  "기타1" TEXT,
  "기타2" TEXT
);

CREATE TABLE "거래전표" (
  "전표일자" TEXT,
  "전표번호" INTEGER,
  "전표구분" INTEGER,
  "입출구분" INTEGER
);

CREATE TABLE "입출상품" (
  "전표일자" TEXT,
  "전표번호" INTEGER,
  "상품코드" TEXT,
  "수량" REAL
);

CREATE TABLE "재고변경이력" (
  "상품코드" TEXT,
  "날짜" TEXT,
  "현재고" REAL
);

-- Patients, households and the dispensing records a closing period copies (only the columns
-- the closing copy relies on: the voucher date it filters by).

CREATE TABLE "환자" (
  "환자번호" TEXT,
  "환자명" TEXT,
  "세대번호" TEXT
);

CREATE TABLE "세대" (
  "세대번호" TEXT,
  "세대주명" TEXT
);

CREATE TABLE "처방조제1" (
  "전표일자" TEXT,
  "전표번호" INTEGER,
  "환자번호" TEXT
);

CREATE TABLE "처방조제2" (
  "전표일자" TEXT,
  "전표번호" INTEGER,
  "상품코드" TEXT,
  "수량" REAL
);

CREATE TABLE "직접조제" (
  "전표일자" TEXT,
  "전표번호" INTEGER,
  "상품코드" TEXT,
  "수량" REAL
);

CREATE TABLE "처방목록" (
  "전표일자" TEXT,
  "전표번호" INTEGER,
  "처방내용" TEXT
);

CREATE TABLE "조제투약" (
  "전표일자" TEXT,
  "전표번호" INTEGER,
  "투약일수" INTEGER
);
