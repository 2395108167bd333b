-- The pharmacy's tables on a PostgreSQL server, all in one database. Identifiers are quoted:
-- PostgreSQL would fold unquoted names to lower case.
-- Dates compared as numbers are INTEGER (YYYYMMDD); text dates are text; money is NUMERIC(19,4).

-- The price master: one row per drug code and price period, columns in the delivered file's
-- order (widths as delivered), so a delivered row copies over whole.
CREATE TABLE "DBF심평원약" (
  "코드" VARCHAR(9),
  "적용시작일" INTEGER,
  "적용종료일" INTEGER,
  "약품명" VARCHAR(255),
  "규격단위" VARCHAR(50),
  "업소명" VARCHAR(100),
  "상한가" NUMERIC(19,4),
  "저가가산금" NUMERIC(19,4),
  "급여구분" VARCHAR(10),
  "약품구분" VARCHAR(10),
  "분류번호" VARCHAR(10),
  "주성분코드" VARCHAR(20),
  "기타1" VARCHAR(50),
  "기타2" VARCHAR(50),
  "DUR여부" VARCHAR(10),
  "제한연령" VARCHAR(20),
  "연령구분" VARCHAR(10),
  "저가약대체" VARCHAR(10),
  "임의조제" VARCHAR(10),
  "고시적용일" INTEGER,
  "표준코드" VARCHAR(13),
  "차액제외" SMALLINT,
  "정리명" VARCHAR(255),
  "청구규격" DOUBLE PRECISION
);

-- Products.
CREATE TABLE "상품" (
  "상품코드" VARCHAR(20) NOT NULL PRIMARY KEY,
  "상품명" VARCHAR(255),
  "제조회사" VARCHAR(100),
  "약어" VARCHAR(50),
  "바코드" VARCHAR(50),
  "바코드출력여부" SMALLINT,
  "최근매입가" NUMERIC(19,4),
  "판매가" NUMERIC(19,4),
  "상품유형구분" VARCHAR(10),
  "상품가격구분" VARCHAR(10),
  "취급단위" VARCHAR(50),
  "적정재고" DOUBLE PRECISION,
  "이월재고" DOUBLE PRECISION,
  "이월일자" VARCHAR(10),
  "재고관리여부" INTEGER,
  "관리메모" TEXT,
  "상품위치" VARCHAR(50),
  "성분코드" VARCHAR(20),
  "연합회코드" VARCHAR(20),
  "기준일자1" VARCHAR(10),
  "기준일자2" VARCHAR(10),
  "약가1" NUMERIC(19,4),
  "약가2" NUMERIC(19,4),
  "복용구분" INTEGER,
  "상용투약량" DOUBLE PRECISION,
  "가중평균가" NUMERIC(19,4),
  "향정약품구분" INTEGER,
  "약품구분" VARCHAR(10),
  "사용구분" SMALLINT,
  "코드구분" SMALLINT,
  "사용자설정" VARCHAR(50),
  "설정일자" VARCHAR(10),
  "급여구분" VARCHAR(10),
  "바코드2" VARCHAR(50),
  "바코드구분" INTEGER,
  "팩단위관리" SMALLINT,
  "DUR여부" VARCHAR(10),
  "제한연령" VARCHAR(20),
  "연령구분" VARCHAR(10),
  "저가약대체" VARCHAR(10),
  "임의조제" VARCHAR(10),
  "표준코드" VARCHAR(13),
  "차액제외" SMALLINT,
  "정리명" VARCHAR(255),
  "청구규격" DOUBLE PRECISION
);

-- Products in use: the same columns as 상품.
CREATE TABLE "사용약품" (
  "상품코드" VARCHAR(20) NOT NULL PRIMARY KEY,
  "상품명" VARCHAR(255),
  "제조회사" VARCHAR(100),
  "약어" VARCHAR(50),
  "바코드" VARCHAR(50),
  "바코드출력여부" SMALLINT,
  "최근매입가" NUMERIC(19,4),
  "판매가" NUMERIC(19,4),
  "상품유형구분" VARCHAR(10),
  "상품가격구분" VARCHAR(10),
  "취급단위" VARCHAR(50),
  "적정재고" DOUBLE PRECISION,
  "이월재고" DOUBLE PRECISION,
  "이월일자" VARCHAR(10),
  "재고관리여부" INTEGER,
  "관리메모" TEXT,
  "상품위치" VARCHAR(50),
  "성분코드" VARCHAR(20),
  "연합회코드" VARCHAR(20),
  "기준일자1" VARCHAR(10),
  "기준일자2" VARCHAR(10),
  "약가1" NUMERIC(19,4),
  "약가2" NUMERIC(19,4),
  "복용구분" INTEGER,
  "상용투약량" DOUBLE PRECISION,
  "가중평균가" NUMERIC(19,4),
  "향정약품구분" INTEGER,
  "약품구분" VARCHAR(10),
  "사용구분" SMALLINT,
  "코드구분" SMALLINT,
  "사용자설정" VARCHAR(50),
  "설정일자" VARCHAR(10),
  "급여구분" VARCHAR(10),
  "바코드2" VARCHAR(50),
  "바코드구분" INTEGER,
  "팩단위관리" SMALLINT,
  "DUR여부" VARCHAR(10),
  "제한연령" VARCHAR(20),
  "연령구분" VARCHAR(10),
  "저가약대체" VARCHAR(10),
  "임의조제" VARCHAR(10),
  "표준코드" VARCHAR(13),
  "차액제외" SMALLINT,
  "정리명" VARCHAR(255),
  "청구규격" DOUBLE PRECISION
);

-- One row per completed update run.
CREATE TABLE "갱신정보" (
  "날짜" VARCHAR(20),
  "구분" VARCHAR(10),
  "참고" VARCHAR(255)
);

-- Product setting history.
CREATE TABLE "상품설정이력" (
  "상품코드" VARCHAR(20),
  "연합회코드" VARCHAR(20),
  "설정일자" VARCHAR(10),
  "사용자설정" VARCHAR(50),
  "일련번호" INTEGER,
  "약가" NUMERIC(19,4),
  "급여구분" VARCHAR(10),
  "비고" TEXT,
  "비고2" VARCHAR(255)
);

-- Raw-material drug prices.
CREATE TABLE "DBF원료약가" (
  "코드" VARCHAR(20),
  "적용시작일" INTEGER,
  "적용종료일" INTEGER,
  "약품명" VARCHAR(255),
  "규격단위" VARCHAR(50),
  "업소명" VARCHAR(100),
  "상한가" NUMERIC(19,4),
  "저가가산금" NUMERIC(19,4),
  "급여구분" VARCHAR(10),
  "약품구분" VARCHAR(10),
  "주성분코드" VARCHAR(20),
  "기타1" VARCHAR(50),
  "기타2" VARCHAR(50)
);

-- Transaction vouchers, their lines and the stock change history (read for stock quantities).
CREATE TABLE "거래전표" (
  "전표일자" VARCHAR(10),
  "전표번호" INTEGER,
  "전표구분" INTEGER,
  "입출구분" INTEGER
);

CREATE TABLE "입출상품" (
  "전표일자" VARCHAR(10),
  "전표번호" INTEGER,
  "상품코드" VARCHAR(20),
  "수량" DOUBLE PRECISION
);

CREATE TABLE "재고변경이력" (
  "상품코드" VARCHAR(20),
  "날짜" VARCHAR(10),
  "현재고" DOUBLE PRECISION
);

-- Patients, households and the dispensing records a closing period copies (only the columns
-- the closing copy relies on: the voucher date it filters by).

CREATE TABLE "환자" (
  "환자번호" VARCHAR(10),
  "환자명" VARCHAR(30),
  "세대번호" VARCHAR(10)
);

CREATE TABLE "세대" (
  "세대번호" VARCHAR(10),
  "세대주명" VARCHAR(30)
);

CREATE TABLE "처방조제1" (
  "전표일자" VARCHAR(10),
  "전표번호" INTEGER,
  "환자번호" VARCHAR(10)
);

CREATE TABLE "처방조제2" (
  "전표일자" VARCHAR(10),
  "전표번호" INTEGER,
  "상품코드" VARCHAR(20),
  "수량" DOUBLE PRECISION
);

CREATE TABLE "직접조제" (
  "전표일자" VARCHAR(10),
  "전표번호" INTEGER,
  "상품코드" VARCHAR(20),
  "수량" DOUBLE PRECISION
);

CREATE TABLE "처방목록" (
  "전표일자" VARCHAR(10),
  "전표번호" INTEGER,
  "처방내용" VARCHAR(100)
);

CREATE TABLE "조제투약" (
  "전표일자" VARCHAR(10),
  "전표번호" INTEGER,
  "투약일수" INTEGER
);

-- Optional: speeds up the join of the master with the products. The update does not rely on it
-- (databases made by the suite's other programs may lack it).
CREATE INDEX "상품_표준코드" ON "상품" ("표준코드");
